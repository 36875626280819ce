/*
 * Writes a rate in the ledger's locale; the ten-character limit counts the point, so 1.23456789
 * stays whole while 1.234567891 gets six decimals.
 */
#include "Classes/screens/entry/AmountText.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Platform/foundation/DecimalText.h"

std::string AmountText::rateCaption(const Rate& rate) {
    constexpr std::size_t kLongest = 10;
    const std::string plain = rate.plain();
    return fnd::DecimalText::write(plain.size() <= kLongest ? plain : fnd::DecimalText::plain(rate.value(), 6),
                                   BVAppSettings::getLocale());
}
