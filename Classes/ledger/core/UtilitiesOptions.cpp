// Utilities: the localised option lists and the value tables of the same index.
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Localize.h"

namespace {

// Passes English option texts through L, in the order given, and serves the resulting lists
// together with the tables of values behind them. Each getter holds its list in a function-local
// static: the first call builds it, and later calls return a reference to the same vector, so the
// texts stay as L gave them at that first call. Labels and values are tied only by position, so an
// entry added, removed or moved in one list needs the same change in its partner.
std::vector<std::string> localised(std::initializer_list<const char*> english) {
    std::vector<std::string> out;
    for (const char* text : english) out.push_back(L(text));
    return out;
}

}  // namespace

// The same eleven intervals, in the same order, as getBudgetCycleOptions, only worded differently:
// index 10 is "Twice a month" here and "Semimonthly" there.
const std::vector<std::string>& Utilities::getRecurringOptions() {
    static const auto list =
        localised({"Every month", "Every 2 months", "Every 3 months", "Every 4 months", "Every 6 months", "Every year",
                   "Every week", "Every 2 weeks", "Every 4 weeks", "Every day", "Twice a month"});
    return list;
}

const std::vector<std::string>& Utilities::getBudgetCycleOptions() {
    static const auto list =
        localised({"Monthly", "Every 2 months", "Every 3 months", "Every 4 months", "Every 6 months", "Yearly",
                   "Weekly", "Every 2 weeks", "Every 4 weeks", "Daily", "Semimonthly"});
    return list;
}

const std::vector<std::string>& Utilities::getStartPageOptions() {
    static const auto list = localised(
        {"Home", "Expenses", "Quick Summary", "Bills", "Accounts", "Reports", "Budget", "Income", "Add Expense"});
    return list;
}

// Starts with 6 months, unlike getAccountForecastOptions, which starts with 3. An index from one
// list therefore means another period in the other: index 0 is 6 months here and 3 months there.
const std::vector<std::string>& Utilities::getForecastOptions() {
    static const auto list = localised({"6 months", "3 months", "12 months"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountForecastOptions() {
    static const auto list = localised({"3 months", "6 months", "12 months"});
    return list;
}

const std::vector<std::string>& Utilities::getEntryDeleteOptions() {
    static const auto list = localised({"Never", "2 years", "3 years", "4 years", "5 years", "10 years"});
    return list;
}

const std::vector<std::string>& Utilities::getBillReminderBefore() {
    static const auto list = localised({"1 day", "2 days", "3 days", "4 days", "5 days", "6 days", "7 days"});
    return list;
}

// Hourly steps from 6:00 AM without a gap, so index i stands for hour 6 + i: index 6 is noon and
// index 14 is 20, shown as "8:00 PM".
const std::vector<std::string>& Utilities::getBillReminderAt() {
    static const auto list =
        localised({"6:00 AM", "7:00 AM", "8:00 AM", "9:00 AM", "10:00 AM", "11:00 AM", "12:00 Noon", "1:00 PM",
                   "2:00 PM", "3:00 PM", "4:00 PM", "5:00 PM", "6:00 PM", "7:00 PM", "8:00 PM"});
    return list;
}

const std::vector<std::string>& Utilities::getReportTypes() {
    static const auto list = localised({"Default", "Accounts", "Payee", "Bills"});
    return list;
}

const std::vector<std::string>& Utilities::getReportTranTypes() {
    static const auto list = localised({"All", "Expenses", "Income", "Budget vs. Expenses", "Transfers"});
    return list;
}

const std::vector<std::string>& Utilities::getMailerTypes() {
    static const auto list = localised({"Local Mail App", "External SMTP Server"});
    return list;
}

const std::vector<std::string>& Utilities::getHomeScreenStyles() {
    static const auto list = localised({"Menu", "Menu/Chart"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountTypes() {
    static const auto list = localised({"Leave Blank", "Checking", "Savings", "Money Market", "Line of Credit"});
    return list;
}

const std::vector<std::string>& Utilities::getAccountTypesValues() {
    static const auto list = [] {
        // The empty text is added directly, not through L, and holds index 0 for "Leave Blank".
        // Without it each code would move up one place and "Checking" would pair with SAVINGS.
        std::vector<std::string> values{""};
        for (const auto& v : localised({"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"})) values.push_back(v);
        return values;
    }();
    return list;
}

const std::vector<std::string>& Utilities::getPortraitScreenStyles() {
    static const auto list = localised({"On", "Off"});
    return list;
}

const std::vector<std::string>& Utilities::getDropboxBackupFreqValues() {
    static const auto list = localised({"Weekly", "Daily", "Monthly"});
    return list;
}

const std::vector<std::string>& Utilities::getColorSchemeList() {
    static const auto list = [] {
        // The device kind is read once, when the list is first built. Index 1 depends on it,
        // "Black" on a tablet and "iOS" on a phone, while indexes 0 and 2 are the same on both.
        if (LedgerHooks::isTablet()) return localised({"Orange", "Black", "Blue"});
        // Every phone this app plays has a screen of at least 1,136 pixels (568 points, two pixels
        // each), so none gets the short list of the smaller phones.
        return localised({"Orange", "iOS", "Blue"});
    }();
    return list;
}

// Offsets to calculate with rather than texts to show, so they bypass L. The first eleven follow
// the budget cycles: index 7, "Every 2 weeks", has "+14 days".
const std::vector<std::string>& Utilities::getBudgetOffsets() {
    static const std::vector<std::string> offsets = {"+1 month",  "+2 months", "+3 months", "+4 months",
                                                     "+6 months", "+1 year",   "+7 days",   "+14 days",
                                                     "+28 days",  "+1 day",    "+15 days",  "-15 days', '+1 month"};
    return offsets;
}

const std::vector<int>& Utilities::getForecastPeriods() {
    static const std::vector<int> months = {6, 3, 12};
    return months;
}

const std::vector<int>& Utilities::getAccountForecastPeriods() {
    static const std::vector<int> months = {3, 6, 12};
    return months;
}

// Months for the choices of getEntryDeleteOptions: index 1, "2 years", gives 24 and index 5, "10
// years", gives 120. The 0 at index 0 stands for "Never", so it must be tested for before it is
// used as a period.
const std::vector<int>& Utilities::getEntryDeletePeriods() {
    static const std::vector<int> months = {0, 24, 36, 48, 60, 120};
    return months;
}
