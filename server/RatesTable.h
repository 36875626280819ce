#pragma once
// The exchange rates the operator loads (--rates FILE). One rate a line, "FROM TO RATE": one unit
// of FROM is worth RATE units of TO, e.g. "EUR USD 1.0842". Fields are separated by spaces, tabs
// or commas; "#" starts a comment. The service answers only what the table holds: a listed pair,
// its reverse (1 / RATE), or 1 for a currency to itself; it never derives a rate across a third
// currency.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace relay {

class RatesTable {
public:
    // nullopt, with the line and what is wrong in *error, for a file that cannot be read or holds
    // a line that is not a rate.
    static std::optional<RatesTable> load(const std::string& path, std::string* error);
    static std::optional<RatesTable> parse(std::string_view text, std::string* error);

    // Currency codes are three letters (either case).
    static std::optional<std::string> currencyCode(std::string_view text);
    std::optional<double> rate(const std::string& from, const std::string& to) const;
    std::size_t size() const noexcept { return rates_.size(); }

private:
    std::map<std::pair<std::string, std::string>, double> rates_;
};

}  // namespace relay
