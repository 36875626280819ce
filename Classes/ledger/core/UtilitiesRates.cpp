// Utilities: exchange rates from the Currency table and from the exchange-rate service.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/ServiceAddresses.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/foundation/Value.h"

namespace {

// Converts between currencies through the home currency and refreshes the stored rates over HTTP.
// rateToHome and knownExchangeRateFrom use only the Currency table, while fetchExchangeRateFrom
// asks the service for one pair and stores nothing. updateAccountExchangeRates asks for several
// codes at once and writes the answers to the table, where the first two then find them. Codes
// must be exactly three capitals A to Z before they become part of a request path.
bool isCurrencyCode(const std::string& code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string exchangeRateService() { return ServiceAddresses::service("EXCHANGE_RATE_URL", ""); }

double exchangeRateTimeout() {
    const std::string text = fnd::Config::get("EXCHANGE_RATE_TIMEOUT", "30");
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text has to be a positive number: "2.5" is taken, while "30s", "0" and an empty
    // text fall back to 30 seconds.
    return ec == std::errc() && end == text.data() + text.size() && seconds > 0 ? seconds : 30.0;
}

// A rate as the service writes it: a number, or a text holding only a number; positive.
std::optional<Rate> parseRate(const fnd::Value& rate) {
    if (rate.isInt() || rate.isReal()) return Rate::fromNumber(rate.asReal());
    if (const std::string* text = rate.string()) return Rate::fromText(*text);
    return std::nullopt;
}

std::optional<fnd::Value> loadJson(const std::string& path) {
    auto body = fnd::URLLoader::get(exchangeRateService() + path, exchangeRateTimeout());
    if (!body) return std::nullopt;
    return fnd::Value::fromJson(*body);
}

}  // namespace

std::optional<Rate> Utilities::rateToHome(const std::string& code) {
    // An empty code counts as the home currency, and neither case needs a row in Currency.
    if (code.empty() || code == BVAppSettings::getNativeCurrency()) return Rate::one();
    const std::string stored = getSingleValueFromSql(
        fnd::sql("SELECT exchangeRate FROM Currency WHERE code = %@;", code), "Couldn't get exchange rate");
    return Rate::fromText(stored);
}

std::optional<Rate> Utilities::knownExchangeRateFrom(const std::string& from, const std::string& to) {
    if (from == to) return Rate::one();
    const auto rateFrom = rateToHome(from), rateTo = rateToHome(to);
    if (!rateFrom || !rateTo) return std::nullopt;
    // Both rates are against the home currency, which cancels out: with 1.10 stored for the first
    // code and 1.25 for the second, the result is 0.88.
    return rateFrom->over(*rateTo);
}

std::optional<std::string> Utilities::fetchExchangeRateFrom(const std::string& from, const std::string& to) {
    // Equal codes are answered before the format check and without a request.
    if (from == to) return std::string("1.0");
    if (!isCurrencyCode(from) || !isCurrencyCode(to)) return std::nullopt;
    const auto reply = loadJson(fnd::format("/api/v1/rate/%@/%@", from, to));
    if (!reply || !reply->isDict() || (*reply)["result"].asString() != "success") return std::nullopt;
    const auto rate = parseRate((*reply)["rate"]);
    if (!rate) return std::nullopt;
    return rate->plain();
}

void Utilities::updateAccountExchangeRates(const std::string& codes) {
    std::vector<std::string> asked;
    std::string code;
    std::istringstream list(codes);
    while (std::getline(list, code, ',')) {
        // Spaces are dropped before the check, so "EUR, GBP,,usd" leaves EUR and GBP: the empty
        // piece and the lower-case one fail isCurrencyCode.
        code.erase(std::remove(code.begin(), code.end(), ' '), code.end());
        if (isCurrencyCode(code)) asked.push_back(code);
    }
    const std::string home = BVAppSettings::getNativeCurrency();
    if (asked.empty() || !isCurrencyCode(home)) return;
    std::string joined;
    for (const auto& c : asked) joined += (joined.empty() ? "" : ",") + c;
    const auto reply = loadJson(fnd::format("/api/v1/rates/%@/%@", joined, home));
    // A failed request or a reply that is not a list leaves the stored rates as they were.
    if (!reply || !reply->list()) return;
    for (const auto& element : *reply->list()) {
        const std::string from = element["from"].asString();
        const auto rate = parseRate(element["rate"]);
        // One unusable element is skipped without giving up the rest of the reply.
        if (!isCurrencyCode(from) || !rate) continue;
        // Only an existing row is changed; a code that Currency lacks is not added.
        runSql(fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;", rate->plain(), from),
               "Couldn't update exchange rate");
    }
}
