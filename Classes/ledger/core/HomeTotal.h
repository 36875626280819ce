#pragma once
// A total in the home currency of amounts kept in several currencies, each counted at its stored
// rate (Utilities::rateToHome). Each amount is converted on its own and rounded once to the home
// currency's decimals (inHome), so the total is the sum of the home amounts a list shows for its rows.
// An amount whose currency has no known rate is counted at no rate: it is kept aside, summed in its
// own currency, so that whoever shows the total can say what it leaves out and which rate it lacks.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Rate.h"

class HomeTotal {
public:
    // Adds `amount` of `currency` ("" is the home currency).
    void add(double amount, const std::string& currency);
    void add(const Money& amount);
    // Adds what another total counted and what it left out.
    void add(const HomeTotal& other);
    // Keeps `amount` aside, as left out, for want of the rate of `lacking` into the home currency: a
    // figure that counts in another currency than the home currency found no rate into it.
    void leaveOut(const Money& amount, const std::string& lacking);
    // `amount` of `currency` in the home currency, as add counts it; nothing without a known rate.
    std::optional<Money> inHome(double amount, const std::string& currency);

    double value() const { return total_.value(); }
    // What was left out, by currency code, each summed in its currency.
    const std::map<std::string, double>& leftOut() const { return leftOut_; }
    // The currencies whose unknown rate into the home currency left something out.
    const std::set<std::string>& lackingRates() const { return lacking_; }
    // The short line shown under the total: "Without KWD 1.234: no exchange rate", each currency
    // in its own format; empty when nothing was left out.
    std::string leftOutLine() const;
    // The total as a list's header shows it: in the home currency, followed by what was left out, each
    // in its own currency ("$1,031.54 + CHF 500.00").
    std::string shown() const;

private:
    const std::optional<Rate>& rateOf(const std::string& currency);

    Money total_;
    std::map<std::string, double> leftOut_;
    std::set<std::string> lacking_;
    std::map<std::string, std::optional<Rate>> rates_;  // looked up once per total
};
