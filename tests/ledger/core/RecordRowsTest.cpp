#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "ledger/core/LedgerFixture.h"

namespace {

class RecordRowsTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
        BVAppSettings::initCurrency();
    }
};

// An account keeps no currency as NULL (older ledgers) or as an empty text: both are the home
// currency, the one in force when it is read.
TEST_F(RecordRowsTest, AnAccountWithoutACurrencyIsInTheHomeCurrency) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
        const char* read;
    } cases[] = {{"NULL", std::nullopt, "USD"}, {"empty", "", "USD"}, {"its own", "EUR", "EUR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int account = addAccount(100, "2026-01-01", c.stored);
        EXPECT_EQ(RecordRows::accountCurrency(account), c.read);
        EXPECT_EQ(
            RecordRows::accountCurrencyOf(value(fnd::format("SELECT currency FROM Account WHERE key = %d;", account))),
            c.read);
    }
    exec("UPDATE Settings SET currency = 'GBP', locale = 'en_GB';");
    BVAppSettings::initCurrency();
    EXPECT_EQ(RecordRows::accountCurrency(addAccount(0, std::nullopt)), "GBP");
}

// A transfer stored without a currency left its from-account in the home currency, its amount as
// the amount column says; one stored with its own keeps them.
TEST_F(RecordRowsTest, ATransferWithoutACurrencyIsInTheHomeCurrency) {
    exec(
        "INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, notes, billKey) VALUES "
        "('2026-03-01', 1, 2, 12.5, 'Rent', 0);");
    exec(
        "INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, notes, billKey, currency, "
        "currencyAmount) VALUES ('2026-03-02', 1, 2, 20, '', 0, 'EUR', '16.00');");
    const auto read = [](int key) {
        fnd::SqlStatement row(Utilities::theDateBase(), fnd::sql("SELECT %@ FROM Transfer WHERE key = %d;",
                                                                 fnd::SqlFragment(RecordRows::kTransferColumns), key));
        EXPECT_TRUE(row.step());
        return RecordRows::transfer(row);
    };
    const Transfer home = read(lastKey("Transfer") - 1);
    EXPECT_EQ(home.transferDate, "2026-03-01");
    EXPECT_EQ(home.notes, "Rent");
    EXPECT_EQ(home.currency, "USD");
    EXPECT_EQ(home.currencyAmount, "12.5");
    const Transfer foreign = read(lastKey("Transfer"));
    EXPECT_EQ(foreign.currency, "EUR");
    EXPECT_EQ(foreign.currencyAmount, "16.00");
    EXPECT_DOUBLE_EQ(foreign.amount, 20);
}

}  // namespace
