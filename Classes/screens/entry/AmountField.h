#pragma once
// The text of an amount field a person can type into: the amount as the ledger's locale
// (Settings.locale) writes numbers, so that "1.234" typed in German is 1234. The amount pad and the
// ledger speak plain decimal text; these turn one into the other at the field.
#include <optional>
#include <string>

class AmountField {
public:
    // `amount` with exactly `decimals` decimals, for the field.
    static std::string shown(double amount, int decimals);
    // The pad's answer (plain decimal text), for the field, every digit kept.
    static std::string fromPad(const std::string& plain);
    // The field's text for the pad to open on: its amount as plain decimal text, "" when it holds none.
    static std::string forPad(const std::string& text);
    // The field's text read as the locale writes numbers; nothing when it is no number.
    static std::optional<double> read(const std::string& text);

    // An amount read from the field, or what the form says instead.
    struct Reading {
        std::optional<double> amount;
        std::string refusal;
    };
    // The field's amount in `currency` ("" is the home currency), which keeps amounts with its own
    // decimals: refused with `notANumber` when the text is no number, and with a message naming the
    // currency's decimals when the amount needs more: a value the ledger cannot keep exactly is never
    // rounded without a word.
    static Reading readIn(const std::string& text, const std::string& currency, const std::string& notANumber);
    // The same for an amount kept in the home currency's amount format.
    static Reading readHome(const std::string& text, const std::string& notANumber);
};
