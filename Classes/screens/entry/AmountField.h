#pragma once
// A form's field that shows an amount, which a person may type into or set through the amount pad. It
// shows the amount as the ledger's locale writes numbers ("1234,50" in German) and keeps the amount it
// showed: while the field's text stays as shown, the field's amount is that one, exactly, whatever a
// reading of the text would make of it (German "1,234" dinars read back would be ambiguous). A text the
// person changed is read by Money::read. A pad's answer the currency cannot keep is shown with every
// digit and refused when read, with the currency's decimals as the reason.
#include <optional>
#include <string>

#include "Classes/ledger/core/Money.h"
#include "Platform/ui/TextField.h"

class AmountField {
public:
    // The form's field, which lives as long as the form.
    void bind(ui::TextField& field) { field_ = &field; }

    // Shows `money` and keeps it.
    void show(const Money& money);
    // Shows the amount pad's answer: plain text in `currency`.
    void showPadAnswer(const std::string& plain, const std::string& currency);

    // The field's amount in `currency` ("" is the home currency), or what the form says instead (see
    // Money::read; `notANumber` for no number; the amount pad's words for an amount of a million million
    // or more). The amount shown, while the text is unchanged and the currency the same; else the text as
    // typed.
    Money::Reading read(const std::string& currency, const std::string& notANumber) const;
    // Whether the field still shows the amount it was given.
    bool unchanged() const;
    // The field's amount as plain text for the pad to open on; "" when it holds none.
    std::string forPad(const std::string& currency) const;

private:
    void showPlain(const std::string& plain);

    ui::TextField* field_ = nullptr;
    std::optional<std::string> shownPlain_;  // what the field shows, as plain decimal text
    std::string shownText_;
};
