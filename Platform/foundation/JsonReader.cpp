#include "Platform/foundation/JsonReader.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace fnd {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes a string holds as they stand: printable ASCII other than the quote and the backslash. A
// table, as strings are most of a text and this is asked of each of their bytes.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (unsigned c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    return plain;
}();
bool isPlain(unsigned char c) { return kPlain[c]; }

// Skips eight bytes at a time while each of them is plain, and stops before the eight that hold
// the first byte that may not be (the byte-by-byte loop finds which): a long text (a ledger sent as
// Base64) is read without asking the table of each of its bytes.
const char* skipPlainWords(const char* at, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto holdsZero = [&](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    while (end - at >= 8) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        const std::uint64_t stop = (w & kHighs) | ((w - 0x20 * kOnes) & ~w & kHighs) | holdsZero(w ^ ('"' * kOnes)) |
                                   holdsZero(w ^ ('\\' * kOnes));
        if (stop != 0) break;
        at += 8;
    }
    return at;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Real numbers are read the same whatever the process's locale.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

}  // namespace

JsonReader::JsonReader(std::string_view text, const Value::JsonLimits& limits)
    : at_(text.data()), end_(text.data() + text.size()), limits_(limits) {}

std::optional<Value> JsonReader::read() {
    if (!skipByteOrderMark() || !readWhole()) return std::nullopt;
    return std::move(result_);
}

bool JsonReader::readObjectInto(JsonMembers& members) {
    members_ = &members;
    if (!skipByteOrderMark()) return false;
    skipWhitespace();
    return !atEnd() && *at_ == '{' && readWhole();
}

// The text after its byte order mark.
bool JsonReader::readWhole() {
    while (!done_)
        if (!(wantValue_ ? readValue() : readAfterValue())) return false;
    skipWhitespace();
    return atEnd();
}

void JsonReader::skipWhitespace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
}

bool JsonReader::skipByteOrderMark() {
    if (atEnd() || static_cast<unsigned char>(*at_) != 0xEF) return true;
    if (end_ - at_ < 3 || static_cast<unsigned char>(at_[1]) != 0xBB || static_cast<unsigned char>(at_[2]) != 0xBF)
        return false;
    at_ += 3;
    return true;
}

bool JsonReader::take(char expected) {
    if (atEnd() || *at_ != expected) return false;
    ++at_;
    return true;
}

// One value, or the opening of a container: an empty one is closed at once, a filled one stays
// open with its first member's key read, wanting the member's value.
bool JsonReader::readValue() {
    skipWhitespace();
    if (atEnd()) return false;
    wantValue_ = false;
    switch (*at_) {
        case '{':
        case '[': {
            const bool object = *at_++ == '{';
            if (!openContainer(object ? Value(ValueDict{}) : Value(ValueList{}))) return false;
            skipWhitespace();
            if (take(object ? '}' : ']')) {
                closeContainer();
                return true;
            }
            wantValue_ = true;
            return !object || readKey();
        }
        case '"':
            ++at_;
            return readStringValue();
        case 't':
            return readLiteral("true", Value(true));
        case 'f':
            return readLiteral("false", Value(false));
        case 'n':
            return readLiteral("null", Value());
        default: {
            const char* start = at_;
            Value number;
            if (readNumber(number)) return add(std::move(number));
            return skipUnreadableNumber(start) && add(Value());
        }
    }
}

// What follows a complete value inside a container: the next member, or the container's end.
bool JsonReader::readAfterValue() {
    skipWhitespace();
    if (atEnd()) return false;
    const bool object = open_.back().container.isDict();
    const char c = *at_++;
    if (c == ',') {
        wantValue_ = true;
        return !object || readKey();
    }
    if (c != (object ? '}' : ']')) return false;
    closeContainer();
    return true;
}

bool JsonReader::readKey() {
    skipWhitespace();
    std::string& key = atMemberLevel() ? members_->next().key : open_.back().key;
    if (!take('"') || !readString(key)) return false;
    skipWhitespace();
    return take(':');
}

// A member's text is read into the room its member had before (a member read again keeps its buffer).
bool JsonReader::readStringValue() {
    if (!atMemberLevel()) {
        std::string text;
        return readString(text) && add(Value(std::move(text)));
    }
    Value& value = members_->members_[members_->used_ - 1].value;
    if (!value.isString()) value = Value(std::string());
    return readString(*value.string()) && counted();
}

// The rest of a string after its opening quote, up to and with its closing quote.
bool JsonReader::readString(std::string& out) {
    out.clear();
    for (;;) {
        const char* run = at_;
        at_ = skipPlainWords(at_, end_);
        while (at_ != end_ && isPlain(static_cast<unsigned char>(*at_))) ++at_;
        out.append(run, static_cast<std::size_t>(at_ - run));
        if (atEnd()) return false;
        const auto c = static_cast<unsigned char>(*at_);
        if (c == '"') {
            ++at_;
            return true;
        }
        if (c < 0x20) return false;  // a control character must be escaped
        if (!(c == '\\' ? readEscape(out) : readUtf8Sequence(out))) return false;
    }
}

bool JsonReader::readEscape(std::string& out) {
    ++at_;
    if (atEnd()) return false;
    switch (*at_++) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    unsigned codePoint = 0;
    if (!readHex4(codePoint)) return false;
    if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return false;  // a low surrogate alone
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
        unsigned low = 0;
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
        at_ += 2;
        if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(out, codePoint);
    return true;
}

bool JsonReader::readHex4(unsigned& out) {
    if (end_ - at_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigit(*at_++);
        if (digit < 0) return false;
        out = out * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// One character of two to four bytes, in the forms UTF-8 allows.
bool JsonReader::readUtf8Sequence(std::string& out) {
    const auto lead = static_cast<unsigned char>(*at_);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return false;
    }
    if (end_ - at_ < length) return false;
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(at_[i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return false;
    }
    out.append(at_, at_ + length);
    at_ += length;
    return true;
}

bool JsonReader::readNumber(Value& out) {
    const char* start = at_;
    const bool negative = take('-');
    if (atEnd() || !isDigit(*at_)) return false;
    if (*at_ == '0') {
        ++at_;
    } else {
        while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    const char* digitsEnd = at_;
    bool integral = true;
    if (take('.')) {
        integral = false;
        if (atEnd() || !isDigit(*at_)) return false;
        while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    if (!atEnd() && (*at_ == 'e' || *at_ == 'E')) {
        integral = false;
        ++at_;
        if (!take('+')) take('-');
        if (atEnd() || !isDigit(*at_)) return false;
        while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    if (integral) {
        // An integer outside the signed 64-bit range is refused, not turned into a real.
        const std::uint64_t limit =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
        std::uint64_t magnitude = 0;
        for (const char* d = start + (negative ? 1 : 0); d != digitsEnd; ++d) {
            const auto digit = static_cast<std::uint64_t>(*d - '0');
            if (magnitude > (limit - digit) / 10) {
                beyondRange_ = true;
                return false;
            }
            magnitude = magnitude * 10 + digit;
        }
        out = negative ? Value(static_cast<long long>(0 - magnitude)) : Value(static_cast<long long>(magnitude));
        return true;
    }
    number_.assign(start, at_);
    const locale_t c = cLocale();
    if (!c) return false;  // no locale object to read it with (out of memory)
    const double real = strtod_l(number_.c_str(), nullptr, c);
    if (!std::isfinite(real)) {  // beyond the range of a double
        beyondRange_ = true;
        return false;
    }
    out = Value(real);
    return true;
}

bool JsonReader::skipUnreadableNumber(const char* start) {
    if (!limits_.unreadableNumbersAsNull) return false;
    if (std::exchange(beyondRange_, false)) return true;
    at_ = start;
    for (const std::string_view word : {"NaN", "Infinity", "-Infinity"}) {
        if (static_cast<std::size_t>(end_ - at_) >= word.size() && std::memcmp(at_, word.data(), word.size()) == 0) {
            at_ += word.size();
            return true;
        }
    }
    return false;
}

bool JsonReader::readLiteral(std::string_view word, Value value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0)
        return false;
    at_ += word.size();
    return add(std::move(value));
}

bool JsonReader::add(Value value) {
    if (!counted()) return false;
    place(std::move(value));
    return true;
}

void JsonReader::place(Value value) {
    if (atMemberLevel()) {
        members_->members_[members_->used_ - 1].value = std::move(value);
    } else if (open_.empty()) {
        result_ = std::move(value);
        done_ = true;
    } else if (ValueList* list = open_.back().container.list()) {
        list->push_back(std::move(value));
    } else {
        // Members usually arrive in key order (JSON written from a dictionary): the end is the
        // place to look first.
        ValueDict& dict = *open_.back().container.dict();
        dict.insert_or_assign(dict.end(), std::move(open_.back().key), std::move(value));
    }
}

bool JsonReader::openContainer(Value container) {
    if (!counted() || open_.size() >= limits_.maxDepth) return false;
    open_.push_back({std::move(container), {}});
    return true;
}

void JsonReader::closeContainer() {
    Value done = std::move(open_.back().container);
    open_.pop_back();
    place(std::move(done));
}

}  // namespace fnd
