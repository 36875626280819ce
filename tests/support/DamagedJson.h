#pragma once
// JSON text damaged in one place at random (the same damage for the same state of `random`): a byte
// replaced by one that matters to a JSON reader, one to three bytes removed, such a byte inserted,
// or a piece of the text repeated elsewhere.
#include <cstddef>
#include <random>
#include <string>

namespace testenv {

inline std::string damagedJson(std::string text, std::mt19937& random) {
    static const std::string bytes =
        std::string("\"\\u{}[],:019-+.eE \t\naDd8\x1f\x7f\xc0\xe0\xed\xf4\xff\x80\xbf") + '\0';
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::size_t at = below(text.size());
    switch (below(4)) {
        case 0:
            text[at] = bytes[below(bytes.size())];
            break;
        case 1:
            text.erase(at, 1 + below(3));
            break;
        case 2:
            text.insert(at, 1, bytes[below(bytes.size())]);
            break;
        default:
            text.insert(at, text.substr(below(text.size()), 1 + below(8)));
            break;
    }
    return text;
}

}  // namespace testenv
