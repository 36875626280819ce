// An amount in a foreign currency is worth, in the home currency, the amount times the stored rate,
// worked out in decimals and rounded once, half away from zero: at an exact half and at rates no
// binary fraction holds (1.15, 150.1, 0.3348), alike in the amount pad, an entry a recurring
// expense makes, a bank row processed as an expense, and the accounts screen, whose totals are the
// sums of the rows they show.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/exchange/FITransProcessor.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/screens/accounts/AccountCell.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

// `amount` × `rate` (plain decimal texts) rounded half away from zero to `decimals`, digit by digit.
std::string decimalProduct(const std::string& amount, const std::string& rate, int decimals) {
    // Takes a sign and the point out of the text and tells how many places followed the point:
    // "-12.30" gives 1230, 2 places and negative. Text without a point has 0 places; empty text is
    // not allowed, as front() is read first.
    const auto split = [](std::string text, bool& negative) {
        negative = text.front() == '-';
        if (negative) text.erase(0, 1);
        const std::size_t point = text.find('.');
        const int places = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
        if (point != std::string::npos) text.erase(point, 1);
        return std::pair<long long, int>{std::stoll(text), places};
    };
    bool negativeAmount = false, negativeRate = false;
    const auto [a, amountPlaces] = split(amount, negativeAmount);
    const auto [r, ratePlaces] = split(rate, negativeRate);
    // Whole numbers keep the product exact as long as it fits 64 bits. 12.30 × 1.15 is 1230 × 115
    // = 141450 with 4 places; for 2 decimals the step is 100, leaving 1414 and a remainder of 50.
    long long product = a * r;
    int places = amountPlaces + ratePlaces;
    for (; places < decimals; ++places) product *= 10;
    long long step = 1;
    for (; places > decimals; --places) step *= 10;
    long long units = product / step;
    // A remainder of half a step or more goes up: 1414 becomes 1415, or 14.15. The sign is set
    // aside until the end, so this rounds away from zero for negative amounts too.
    if (2 * (product % step) >= step) ++units;
    std::string digits = std::to_string(units);
    if (decimals > 0) {
        // Zeros in front make room for the point: 12 units with 2 decimals become "012" and then
        // "0.12".
        if (static_cast<int>(digits.size()) <= decimals)
            digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    // An amount rounded to nothing gets no minus sign.
    return (negativeAmount != negativeRate && units != 0 ? "-" : "") + digits;
}

// Keeps the home amount from the pad's answer. The starting text is no amount, so a pad that never
// answers fails the comparison visibly.
struct PadAnswer : AmountInputControllerDelegate {
    void aiControllerDone(AmountInputController&, const std::string&, const std::string&,
                          const std::string& nativeAmount) override {
        home = nativeAmount;
    }
    std::string home = "(no answer)";
};

// Each "through" method sends one amount down a different path of the program and gives back the
// home amount as plain text, to be compared with decimalProduct.
class ConversionsTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        exec(
            "INSERT INTO Category (key, name) VALUES (900, 'Trips');"
            "INSERT INTO SubCategory (key, catKey, name) VALUES (901, 900, 'Fares');");
    }
    // Empties the ledger, then sets the home currency and the rate, which is handed over as text
    // so that it stays the decimal meant. The calls after the SQL come last, so that neither
    // settings nor balances or screen state of the case before are carried over.
    void startCase(const std::string& home, const std::string& locale, const std::string& foreign,
                   const std::string& rate) {
        exec(
            "DELETE FROM Expense; DELETE FROM RecurringExpense; DELETE FROM AccountTrans; DELETE FROM Account; "
            "DELETE FROM FITrans;");
        exec(fnd::sql("UPDATE Settings SET currency = %@, locale = %@, showAmountInNumbers = 'N';", home, locale));
        exec(fnd::sql("DELETE FROM Currency WHERE code IN (%@, %@);", home, foreign));
        exec(fnd::sql("INSERT INTO Currency (code, locale, exchangeRate) VALUES (%@, %@, '1.0');", home, locale));
        exec(fnd::sql("INSERT INTO Currency (code, exchangeRate) VALUES (%@, %@);", foreign, rate));
        BVAppSettings::initCurrency();
        AccountBalanceCache::invalidateAllAccounts();
        AccountViewController2::resetForTesting();
    }
    // Brings a stored amount into the same plain form as decimalProduct, so that the texts can be
    // compared.
    static std::string homeOfStored(const std::string& sql) {
        return Money::fromStoredTextOrZero(value(sql), "").plain();
    }

    // The amount typed on the pad's keys, in `foreign`: the home amount it answers.
    std::string throughThePad(const std::string& foreign, const std::string& amount) {
        PadAnswer answer;
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        pad->screentitle = "Amount";
        pad->currency = foreign;
        pad->nativeCurrency = BVAppSettings::getNativeCurrency();
        pad->currencyButtonEnabled = true;
        // The pad holds a pointer to a local variable, so its answer has to arrive during the tap
        // on Save below.
        pad->delegate = &answer;
        show(ui::NavigationController::withRoot(pad));
        d.layout();
        static const char* const digits[] = {"zero", "one", "two",   "three", "four",
                                             "five", "six", "seven", "eight", "nine"};
        for (char c : amount) {
            if (c >= '0' && c <= '9') {
                EXPECT_TRUE(d.tap(digits[c - '0']));
            } else if (c == '.') {
                EXPECT_TRUE(d.tap("dot"));
            }
        }
        // The loop skips the minus, which has no digit key; the sign is switched once the digits
        // are in.
        if (amount.front() == '-') {
            EXPECT_TRUE(d.tap("plusOrMinus"));
        }
        EXPECT_TRUE(d.tap("Save"));
        return answer.home;
    }
    // A monthly expense of `amount` in `foreign` due today: the home amount of the expense it makes.
    std::string throughGeneration(const std::string& foreign, const std::string& amount) {
        EXPECT_GT(
            RecurringExpenseSync::addRecurringExpense(901, "0", foreign, amount, 0, "2026-12-13", "", false, 0, 0), 0);
        // The query below names no row, so Expense has to be empty before this. That is why this
        // path runs before the bank's, which stores an expense as well and finds its own by the
        // card.
        EXPECT_TRUE(RecurringEntryGeneration::generateRecurringExpenses());
        return homeOfStored("SELECT amount FROM Expense;");  // the one the schedule made
    }
    // A bank row of a card account in `foreign` that spent `amount`, processed as an expense.
    std::string throughTheBank(const std::string& foreign, const std::string& amount) {
        const int card = accountstest::account("Card", 0, "2026-12-01", foreign)->key;
        // Money spent leaves the account, so the bank's sign is the opposite: 12.30 spent is
        // "-12.30". Turning the sign in the text leaves the digits untouched.
        const std::string moved = amount.front() == '-' ? amount.substr(1) : "-" + amount;
        exec(fnd::sql(
            "INSERT INTO FITrans (key, accountKey, fiTID, trnType, datePosted, trnAmount, name, processState, "
            "processAs, catKey, subCatKey, payeeKey, account2Key) VALUES (1, %d, 'T1', 'DEBIT', '20261213', %@, "
            "'Fare', 'R', 0, 900, 901, 0, 0);",
            card, moved));
        const auto outcome = FITransProcessor::processAll(card, {{1, "DEBIT", "Fare", "20261213", moved}});
        EXPECT_EQ(outcome.processed, 1);
        return homeOfStored(fnd::sql("SELECT amount FROM Expense WHERE payFrom = %d;", card));
    }
};

using ConversionsOnPhoneTest = testenv::OnPhone<ConversionsTest>;

TEST_F(ConversionsOnPhoneTest, EveryHomeAmountIsTheDecimalProductRoundedOnce) {
    // The exact products are noted beside the rows. The first four and the 0.4185 lie on a half
    // and go away from zero: 14.15, 0.12, -14.15, 751 and 0.419; the others give 8 and 0.31.
    const struct {
        const char* home;
        const char* locale;
        const char* foreign;
        std::string amount;
        std::string rate;
    } cases[] = {
        {"USD", "en_US", "EUR", "12.30", "1.15"},    // 14.145
        {"USD", "en_US", "EUR", "0.10", "1.15"},     // 0.115
        {"USD", "en_US", "EUR", "-12.30", "1.15"},   // -14.145
        {"JPY", "ja_JP", "EUR", "5.00", "150.1"},    // 750.5
        {"JPY", "ja_JP", "EUR", "0.05", "150.1"},    // 7.505
        {"KWD", "en_KW", "EUR", "1.25", "0.3348"},   // 0.4185
        {"EUR", "de_DE", "KWD", "0.105", "2.9871"},  // 0.3136455
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.foreign) + " " + c.amount + " at " + c.rate + " in " + c.home);
        startCase(c.home, c.locale, c.foreign, c.rate);
        const std::string meant = decimalProduct(c.amount, c.rate, Money::decimalsOf(c.home));

        EXPECT_EQ(throughThePad(c.foreign, c.amount), meant) << "the pad";
        EXPECT_EQ(throughGeneration(c.foreign, c.amount), meant) << "a recurring expense";
        EXPECT_EQ(throughTheBank(c.foreign, c.amount), meant) << "a bank row";

        // Two accounts of the amount: each row shows its home amount, the total their sum.
        exec("DELETE FROM Expense; DELETE FROM AccountTrans; DELETE FROM Account;");
        AccountBalanceCache::invalidateAllAccounts();
        const double balance = std::strtod(c.amount.c_str(), nullptr);
        accountstest::account("Cash", balance, "2026-12-01", c.foreign);
        accountstest::account("Savings", balance, "2026-12-01", c.foreign);
        auto screen = ScreenCatalogue::open<AccountViewController2>("AccountViewController2");
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        const double shownHome = Money::fromStoredTextOrZero(meant, "").value();
        for (int row = 0; row < 2; ++row) {
            auto cell = std::dynamic_pointer_cast<AccountCell>(screen->myTableView()->cellForRow({0, row}));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->label4()->text(), BVAppSettings::getPrintStringForAmount(shownHome)) << "row " << row;
        }
        // The total doubles the rounded amount: 2 × 14.15 = 28.30, where rounding the doubled
        // product would give 28.29.
        EXPECT_EQ(screen->titleView()->label2()->text(), BVAppSettings::getPrintStringForAmount(2 * shownHome));
    }
}

}  // namespace
