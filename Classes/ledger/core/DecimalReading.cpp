/*
 * Splits plain decimal text into a sign and two digit strings, and words the hints that show how a
 * number may be typed. Digits stay text throughout, so no number type rounds them or limits their
 * length.
 */
#include "Classes/ledger/core/DecimalReading.h"

#include <algorithm>

#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Localize.h"

std::optional<DecimalReading::Digits> DecimalReading::digitsOf(const std::string& plain) {
    Digits d;
    std::size_t i = 0;
    // The i++ also steps past the sign: "-0012.50" ends as negative, whole "12" and fraction "50".
    if (i < plain.size() && (plain[i] == '-' || plain[i] == '+')) d.negative = plain[i++] == '-';
    const std::size_t point = plain.find('.', i);
    d.whole = plain.substr(i, point == std::string::npos ? std::string::npos : point - i);
    if (point != std::string::npos) d.fraction = plain.substr(point + 1);
    const auto digitsOnly = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "5." and ".5" pass since one side has digits. In "1.2.3" the second point falls into the
    // fraction and fails the digit test.
    if ((d.whole.empty() && d.fraction.empty()) || !digitsOnly(d.whole) || !digitsOnly(d.fraction)) return std::nullopt;
    // For "000" no other digit is found and the minimum erases the entire text, so a whole part of
    // zero is an empty string.
    d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
    return d;
}

std::string DecimalReading::meanings(const std::vector<std::string>& values, const std::string& locale) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += i + 1 == values.size() ? " " + L("or") + " " : ", ";
        text += fnd::DecimalText::write(values[i], locale);
    }
    return text;
}

std::string DecimalReading::examples(const std::string& plain, const std::string& locale) {
    const std::string grouped = fnd::DecimalText::write(plain, locale, true);
    const std::string ungrouped = fnd::DecimalText::write(plain, locale);
    return grouped == ungrouped ? grouped : grouped + " " + L("or") + " " + ungrouped;
}
