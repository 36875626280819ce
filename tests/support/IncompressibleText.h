#pragma once
// Text that hardly compresses: letters, digits, accents, CJK, Arabic and emoji drawn at random (the
// same text for the same seed). Its sync payload, compressed and in Base64, is about one byte for
// each character (about 1.16 bytes of UTF-8).
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace testenv {

inline std::string incompressibleText(std::size_t characters, unsigned seed = 1) {
    static const std::vector<std::string> symbols = [] {
        std::vector<std::string> all;
        for (char c = 'a'; c <= 'z'; ++c) all.emplace_back(1, c);
        for (char c = 'A'; c <= 'Z'; ++c) all.emplace_back(1, c);
        for (const char* s : {"0", "1", "2", "3", " ", ".", "é", "ü", "漢", "字", "ب", "😀"}) all.emplace_back(s);
        return all;
    }();
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
    std::string text;
    text.reserve(characters * 2);
    for (std::size_t i = 0; i < characters; ++i) text += symbols[pick(random)];
    return text;
}

}  // namespace testenv
