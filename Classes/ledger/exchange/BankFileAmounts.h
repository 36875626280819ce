#pragma once
// The amounts of one bank file, read by the file's own convention. Whether the file writes
// decimals with a point or with a comma is decided from all its amounts at once: an amount that
// reads one way only shows the file's decimal sign ("-12,50", "-1.234,00", "1,234.56", "0.500"),
// and the sign more of them show is the file's. An amount that does not read with the file's sign
// is refused, and so is, when no amount shows a sign, one that reads both ways ("-1.500",
// "2.000"): it is never guessed. A format that writes no thousands separators (OFX) settles those:
// there the lone separator is the decimal sign. An account in whole units (yen) settles what its
// file leaves open: such a file writes no decimals, so a lone separator before exactly three digits
// groups thousands, whatever the digits ("-1,500" and "-10,000" show a decimal point and are -1500
// and -10000; "1.500" shows a decimal comma). A file of such amounts is read by the sign most of
// them show, as any other file.
//
// Every amount taken is written as plain decimal text with the account currency's decimals
// ("-1500.00"), the figure the entry and the account move both carry; one with a non-zero digit
// beyond those decimals is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/FIStatement.h"

class BankFileAmounts {
public:
    BankFileAmounts(int accountDecimals, bool withoutThousands)
        : accountDecimals_(accountDecimals), withoutThousands_(withoutThousands) {}

    // Notes the file's next amount text.
    void add(std::string_view text);
    // Decides the file's decimal sign from the amounts noted; call once, after the last add.
    void decide();

    struct Amount {
        std::string text;  // plain, with the account currency's decimals
        double value = 0;
    };
    struct Outcome {
        std::optional<Amount> amount;
        FISkipReason refusal = FISkipReason::UnreadableAmount;  // why there is none
    };
    // The amount noted `index`-th (from 0), read with the file's decimal sign.
    Outcome amount(std::size_t index) const;

    // The decimal sign the file shows; none when no amount shows one, or as many show either.
    std::optional<BankAmount::DecimalSign> sign() const { return sign_; }

private:
    // Whether the account's currency has no decimals, outside a format without thousands separators.
    bool wholeUnits() const { return accountDecimals_ == 0 && !withoutThousands_; }
    std::optional<BankAmount::Figure> figureOf(const BankAmount::Reading& reading, FISkipReason& refusal) const;

    int accountDecimals_;
    bool withoutThousands_;
    // The texts, read once as they come to count the signs they show and again when asked for: a
    // statement's amounts are many, their texts short.
    std::vector<std::string> texts_;
    int points_ = 0, commas_ = 0;  // amounts that show a decimal point, a decimal comma
    std::optional<BankAmount::DecimalSign> sign_;
    bool bothSigns_ = false;  // as many amounts show a point as a comma
};
