/*
 * Sums amounts of several currencies into one home total. Adding an amount looks up its currency's
 * rate, at most once per object, then either converts and counts it or puts it in leftOut_ and
 * notes the currency in lacking_. leftOutLine and shown turn the result into text.
 */
#include "Classes/ledger/core/HomeTotal.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

void HomeTotal::add(double amount, const std::string& currency) {
    if (const auto home = inHome(amount, currency)) {
        total_ += *home;
    } else {
        leftOut_[currency] += amount;
        lacking_.insert(currency);
    }
}

void HomeTotal::add(const Money& amount) {
    const auto& rate = rateOf(amount.currency());
    // A missing rate and a conversion that gives nothing end alike: the amount is set aside.
    const auto home = rate ? amount.convertedTo(BVAppSettings::getNativeCurrency(), *rate) : std::nullopt;
    if (home)
        total_ += *home;
    else
        leaveOut(amount, amount.currency());
}

// The two currencies can differ: a CHF amount set aside for want of the EUR rate is summed under
// CHF in leftOut_, while lacking_ gets EUR.
void HomeTotal::leaveOut(const Money& amount, const std::string& lacking) {
    leftOut_[amount.currency()] += amount.value();
    lacking_.insert(lacking);
}

std::optional<Money> HomeTotal::inHome(double amount, const std::string& currency) {
    const auto& rate = rateOf(currency);
    if (!rate) return std::nullopt;
    return Money::fromStored(amount, currency).convertedTo(BVAppSettings::getNativeCurrency(), *rate);
}

void HomeTotal::add(const HomeTotal& other) {
    total_ += other.total_;
    for (const auto& [currency, amount] : other.leftOut_) leftOut_[currency] += amount;
    lacking_.insert(other.lacking_.begin(), other.lacking_.end());
}

const std::optional<Rate>& HomeTotal::rateOf(const std::string& currency) {
    auto found = rates_.find(currency);
    // An unknown rate is kept too, as an empty optional, so it is not looked up again. References
    // into a std::map survive later insertions, so the returned one stays valid as long as this
    // object.
    if (found == rates_.end()) found = rates_.emplace(currency, Utilities::rateToHome(currency)).first;
    return found->second;
}

std::string HomeTotal::leftOutLine() const {
    if (leftOut_.empty()) return "";
    std::string amounts;
    for (const auto& [currency, amount] : leftOut_)
        amounts += (amounts.empty() ? "" : ", ") + BVAppSettings::getPrintStringForAccountAmount(amount, currency);
    return fnd::format(L("Without %@: no exchange rate"), amounts);
}

std::string HomeTotal::shown() const {
    std::string text = BVAppSettings::getPrintStringForAmount(value());
    for (const auto& [currency, amount] : leftOut_)
        text += " + " + BVAppSettings::getPrintStringForAccountAmount(amount, currency);
    return text;
}
