/*
 * Compares the built-in currency table with a fixed list of codes, row by row, and then checks how
 * one of its rows is copied into the Currency table of the database. The order matters because the
 * checks address rows by index: 0 is the placeholder "000", and the last six, 153 to 158, run from
 * LTL to VEB.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Classes/ledger/core/CurrencyTable.h"
#include "Platform/foundation/NumberFormatter.h"
#include "support/TestEnv.h"

namespace {

using Table = CurrencyTable;

// Every code of the table, in the table's order.
constexpr const char* kCodes =
    "000 USD EUR GBP JPY CAD AUD AFN ALL DZD AOA ARS AMD AWG AZN BSD BHD BDT BBD BYN BZD BMD BTN BOB BAM BWP BRL "
    "BND BGN BIF XPF KHR CVE KYD XAF CLP CNY COP KMF CDF CRC HRK CUP CZK DKK DJF DOP XCD EGP ERN ETB FKP FJD GMD "
    "GEL GHS GIP GTQ GNF GYD HTG HNL HKD HUF ISK INR IDR IRR IQD ILS JMD JOD KZT KES KWD KGS LAK LBP LRD LYD MOP "
    "MKD MGA MWK MYR MRO MUR MXN MDL MNT MAD MZN MMK NAD NPR ANG TWD NZD NIO NGN KPW NOK OMR PKR PAB PGK PYG PEN "
    "PHP PLN QAR RON RUB RWF WST SAR STD RSD SCR SLL SGD SBD SOS ZAR KRW SSP LKR SHP SDG SRD SZL SEK CHF SYP TJS "
    "TZS THB TOP TTD TND TRY TMT UGX UAH AED UYU UZS VUV VEF VND XOF YER ZMW LTL SVC EEK LVL SKK VEB";

TEST(CurrencyTable, CodesInTheirOrderAndLocalesThatShowThem) {
    const auto& rows = Table::builtInCurrencies();
    std::istringstream codes(kCodes);
    std::string code;
    for (size_t i = 0; codes >> code; ++i) {
        SCOPED_TRACE(i);
        // Stops the test before a row past the table's end is read.
        ASSERT_LT(i, rows.size());
        EXPECT_EQ(rows[i].code, code);
        const std::string name = rows[i].name;
        // The placeholder in row 0 is the exception: its name carries no code in brackets.
        if (i > 0) {
            EXPECT_NE(name.find("(" + code + ")"), std::string::npos) << name;
        }
        // The current currencies' locales format amounts in that currency.
        if (i > 0 && i < 153) {
            EXPECT_EQ(fnd::NumberFormatter::currencyStyle(rows[i].locale).currencyCode(), code);
        }
    }
    EXPECT_EQ(std::string(rows[0].name), "Default Currency on this Device");
    EXPECT_EQ(std::string(rows[0].locale), "who_knows");
    EXPECT_EQ(std::string(rows[2].name) + " " + rows[2].locale, "Euro (EUR) fr_FR");
    EXPECT_EQ(std::string(rows[153].name), "Lithuanian Litas (LTL) (LTL)");
    EXPECT_EQ(std::string(rows[158].locale), "es_VE");
}

class AddLocaleForCurrency : public testenv::DbTest {};

TEST_F(AddLocaleForCurrency, InsertsTheBuiltInRowEachTimeAndNothingForAnUnknownCode) {
    // Starts from an empty table, so the counts below are of rows added here.
    exec("DELETE FROM Currency;");
    Table::addLocaleForCurrency("EUR");
    EXPECT_EQ(value("SELECT code || '|' || locale || '|' || name FROM Currency;"), "EUR|fr_FR|Euro (EUR)");
    Table::addLocaleForCurrency("EUR");
    // A second call adds a second row. A caller who wants one row per code must look for it first.
    EXPECT_EQ(value("SELECT count(*) FROM Currency WHERE code = 'EUR';"), "2");
    Table::addLocaleForCurrency("XYZ");
    // The whole text is the code looked for. It matches no built-in row, so nothing is inserted
    // and the quoted DELETE does not run: the count stays 2.
    Table::addLocaleForCurrency("EUR'; DELETE FROM Currency; --");
    EXPECT_EQ(value("SELECT count(*) FROM Currency;"), "2");
    // The placeholder is a row like the others and can be inserted by its code.
    Table::addLocaleForCurrency("000");
    EXPECT_EQ(value("SELECT locale FROM Currency WHERE code = '000';"), "who_knows");
}

}  // namespace
