#include "Platform/foundation/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>
#include <utility>

namespace fnd {

namespace {

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A character break iterator set on a UTF-8 text, whose offsets are the text's byte offsets; the
// iterator is made once per thread. Without one (ICU failed, or a text of 2 GiB), code points stand
// in for the characters a person sees.
class ClusterWalk {
public:
    explicit ClusterWalk(std::string_view text) : text_(text) {
        thread_local const std::unique_ptr<icu::BreakIterator> made = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> it(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(it) : nullptr;
        }();
        if (!made || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return;
        UErrorCode status = U_ZERO_ERROR;
        utext_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) return;
        made->setText(utext_, status);
        if (U_SUCCESS(status)) it_ = made.get();
    }
    ~ClusterWalk() {
        if (utext_) utext_close(utext_);
    }
    ClusterWalk(const ClusterWalk&) = delete;
    ClusterWalk& operator=(const ClusterWalk&) = delete;

    // The byte offset after the first `n` characters (the text's end when it has no more), and
    // the number of characters taken to reach it.
    std::pair<std::size_t, std::size_t> afterFirst(std::size_t n) {
        std::size_t at = 0, taken = 0;
        if (!it_) {
            for (; taken < n && at < text_.size(); ++taken) at = nextCodePoint(at);
            return {at, taken};
        }
        it_->first();
        for (; taken < n; ++taken) {
            const int32_t next = it_->next();
            if (next == icu::BreakIterator::DONE) break;
            at = static_cast<std::size_t>(next);
        }
        return {at, taken};
    }
    // The last boundary at or before `byte`.
    std::size_t atOrBefore(std::size_t byte) {
        if (byte >= text_.size()) return text_.size();
        while (byte > 0 && continuesCharacter(text_[byte])) --byte;
        if (!it_) return byte;
        if (it_->isBoundary(static_cast<int32_t>(byte))) return byte;
        const int32_t before = it_->preceding(static_cast<int32_t>(byte));
        return before == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(before);
    }

private:
    std::size_t nextCodePoint(std::size_t at) const {
        ++at;
        while (at < text_.size() && continuesCharacter(text_[at])) ++at;
        return at;
    }

    std::string_view text_;
    UText* utext_ = nullptr;
    icu::BreakIterator* it_ = nullptr;
};

// The byte length of the well-formed UTF-8 character at `at` (as Unicode's table of well-formed
// byte sequences has them), 0 when none starts there.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuesCharacter(static_cast<char>(byte(at + i))) || at + i >= text.size()) return 0;
    return length;
}

}  // namespace

std::string visibleBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8CharacterLength(text, i);
        if (length > 0) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i++]);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

std::string firstCharacters(std::string_view text, std::size_t n) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuesCharacter(text[i])) continue;
        if (characters++ == n) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::size_t characterCount(std::string_view text) {
    std::size_t characters = 0;
    for (char c : text)
        if (!continuesCharacter(c)) ++characters;
    return characters;
}

std::size_t lastCharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t n = 1;
    while (n < text.size() && continuesCharacter(text[text.size() - n])) ++n;
    return n;
}

std::size_t graphemeCount(std::string_view text) {
    return ClusterWalk(text).afterFirst(std::numeric_limits<std::size_t>::max()).second;
}

std::string firstGraphemes(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, ClusterWalk(text).afterFirst(n).first));
}

std::size_t graphemeBoundaryAtOrBefore(std::string_view text, std::size_t byte) {
    return ClusterWalk(text).atOrBefore(byte);
}

}  // namespace fnd
