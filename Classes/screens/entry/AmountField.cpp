/*
 * Pairs the plain decimal text last shown with the localized text written from it, and compares
 * the field with the latter to choose which one to read. Both show methods store the pair through
 * showPlain; read takes the plain text while the two still match and otherwise parses what was
 * typed, and forPad builds on read.
 */
#include "Classes/screens/entry/AmountField.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Platform/foundation/DecimalText.h"

namespace {

// Plain decimal text, whose point is where the decimals begin, as an amount of `currency`.
Money::Reading readPlain(const std::string& plain, const std::string& currency, const std::string& notANumber) {
    const std::size_t point = plain.find('.');
    // In "1.234" the point is at index 1, and passing that index marks it as the decimal sign, not
    // a grouping sign.
    return Money::read(plain, currency, notANumber,
                       point == std::string::npos ? std::nullopt : std::optional<std::size_t>(point));
}

}  // namespace

void AmountField::show(const Money& money) { showPlain(money.plain()); }

void AmountField::showPadAnswer(const std::string& plain, const std::string& currency) {
    const Money::Reading answer = readPlain(plain, currency, {});
    showPlain(answer.money ? answer.money->plain() : plain);
}

void AmountField::showPlain(const std::string& plain) {
    shownPlain_ = plain;
    shownText_ = fnd::DecimalText::write(plain, BVAppSettings::getLocale());
    if (field_) field_->setText(shownText_);
}

// Compares text, not edits: a change typed back to the same characters counts as unchanged. False
// before anything is shown or bound.
bool AmountField::unchanged() const { return shownPlain_ && field_ && field_->text() == shownText_; }

Money::Reading AmountField::read(const std::string& currency, const std::string& notANumber) const {
    // The kept text is read again in the currency asked for, so even an unchanged field can be
    // refused after a currency switch.
    Money::Reading reading = unchanged() ? readPlain(*shownPlain_, currency, notANumber)
                                         : Money::read(field_ ? field_->text() : std::string(), currency, notANumber);
    // A typed amount stays within what the amount pad takes.
    if (reading.money && !OperationCheck::amountAllowed(reading.money->value()))
        return {std::nullopt, OperationCheck::refusalText(OperationCheck::kAmountProblem)};
    return reading;
}

std::string AmountField::forPad(const std::string& currency) const {
    // The refusal is dropped here, so no wording is passed.
    const Money::Reading reading = read(currency, {});
    return reading.money ? reading.money->plain() : std::string();
}
