#include "Classes/screens/entry/AmountText.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "Platform/foundation/Format.h"

double AmountText::value(const std::string& text) {
    std::size_t end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    bool digits = false, point = false;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    const std::size_t start = text[0] == '+' ? 1 : 0;
    double x = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, x);
    return ec == std::errc() && ptr == text.data() + end ? x : 0;
}

bool AmountText::isNumber(const std::string& text) {
    const std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.find_first_of("0123456789") == std::string::npos ||
        text.find_first_not_of("0123456789.", start) != std::string::npos)
        return false;
    double x = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(x);
}

std::string AmountText::fullPrecision(double x) {
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, ptr) : fnd::format("%.17f", x);
}

std::string AmountText::rateCaption(const std::string& text, double rate) {
    constexpr std::size_t kLongest = 10;
    return text.size() <= kLongest ? text : fnd::format("%.6f", rate);
}
