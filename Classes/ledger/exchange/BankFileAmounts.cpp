/*
 * Collects a file's amount texts, settles on one decimal sign by majority, then reads each text by
 * it on request. The order is add for each text, decide once, then amount, since figureOf depends
 * on what decide stored.
 */
#include "Classes/ledger/exchange/BankFileAmounts.h"

using DecimalSign = BankAmount::DecimalSign;

void BankFileAmounts::add(std::string_view text) {
    auto shown = BankAmount::signShownBy(text);
    if (!shown && wholeUnits()) shown = BankAmount::reading(text).inWholeUnits().shows();
    if (shown == DecimalSign::Point) ++points_;
    if (shown == DecimalSign::Comma) ++commas_;
    texts_.emplace_back(text);
}

void BankFileAmounts::decide() {
    // Three points against one comma make the point the file's sign; two against two leave it
    // unset and set bothSigns_.
    if (points_ != commas_) sign_ = points_ > commas_ ? DecimalSign::Point : DecimalSign::Comma;
    bothSigns_ = points_ > 0 && points_ == commas_;
}

std::optional<BankAmount::Figure> BankFileAmounts::figureOf(const BankAmount::Reading& reading,
                                                            FISkipReason& refusal) const {
    if (!reading.readable()) {
        refusal = FISkipReason::UnreadableAmount;
        return std::nullopt;
    }
    // With a comma as the file's sign, "1.500" becomes 1500 while "0.75" is refused.
    if (sign_ || (bothSigns_ && reading.shows())) {
        refusal = FISkipReason::OtherDecimalSign;
        return sign_ ? reading.with(*sign_) : std::nullopt;
    }
    refusal = FISkipReason::AmbiguousAmount;
    if (withoutThousands_ && !bothSigns_) return reading.withoutThousands();
    return (wholeUnits() ? reading.inWholeUnits() : reading).alone();
}

BankFileAmounts::Outcome BankFileAmounts::amount(std::size_t index) const {
    Outcome outcome;
    const auto figure = figureOf(BankAmount::reading(texts_.at(index)), outcome.refusal);
    if (!figure) return outcome;
    // At two decimals, "12.345" is refused but "12.340" becomes "12.34".
    auto text = figure->text(accountDecimals_);
    if (!text) {
        outcome.refusal = FISkipReason::ExcessDecimals;
        return outcome;
    }
    outcome.amount = Amount{std::move(*text), figure->value()};
    return outcome;
}
