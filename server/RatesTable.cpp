/*
 * Reads exchange rates from text into a map keyed by currency pair and answers look-ups from it.
 * load fetches the file's text and hands it to parse, which splits each line into fields, checks
 * all three and stores the rate. The first bad line abandons the whole table, so a caller gets a
 * complete table or none.
 */
#include "server/RatesTable.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "Platform/foundation/Files.h"

namespace relay {
namespace {

std::vector<std::string> fieldsOf(std::string line) {
    // The comment goes before the split, so "EUR USD 1.25 # spot" still yields three fields.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    for (char& c : line) {
        if (c == ',' || c == '\t' || c == '\r') c = ' ';
    }
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

std::optional<double> positiveNumber(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be compared to refuse
    // "1.25x". It also reads "inf" and "nan", hence isfinite; refusing zero keeps the reverse
    // look-up from dividing by it.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> RatesTable::currencyCode(std::string_view text) {
    if (text.size() != 3) return std::nullopt;
    std::string code;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::nullopt;
        code += c;
    }
    return code;
}

std::optional<RatesTable> RatesTable::load(const std::string& path, std::string* error) {
    const auto text = fnd::Files::read(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return parse(*text, error);
}

std::optional<RatesTable> RatesTable::parse(std::string_view text, std::string* error) {
    RatesTable table;
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number in an error matches the file.
        ++number;
        const auto fields = fieldsOf(line);
        if (fields.empty()) continue;
        const auto from = fields.size() == 3 ? currencyCode(fields[0]) : std::nullopt;
        const auto to = fields.size() == 3 ? currencyCode(fields[1]) : std::nullopt;
        const auto rate = fields.size() == 3 ? positiveNumber(fields[2]) : std::nullopt;
        if (!from || !to || !rate) {
            if (error) *error = "line " + std::to_string(number) + " is not \"FROM TO RATE\" with a positive rate";
            return std::nullopt;
        }
        // A pair listed twice keeps its last rate.
        table.rates_[{*from, *to}] = *rate;
    }
    return table;
}

std::optional<double> RatesTable::rate(const std::string& from, const std::string& to) const {
    if (from == to) return 1.0;
    if (const auto it = rates_.find({from, to}); it != rates_.end()) return it->second;
    // With only "EUR USD 1.25" listed, USD to EUR gives 1 / 1.25 = 0.8. A pair listed in both
    // directions never gets here.
    if (const auto it = rates_.find({to, from}); it != rates_.end()) return 1.0 / it->second;
    return std::nullopt;
}

}  // namespace relay
