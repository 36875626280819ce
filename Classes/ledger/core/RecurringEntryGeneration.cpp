#include "Classes/ledger/core/RecurringEntryGeneration.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/RecurringBill.h"
#include "Classes/ledger/core/RecurringExpense.h"
#include "Classes/ledger/core/RecurringIncome.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/RecurringTransfer.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Utf8.h"
#include "wire/SyncLimits.h"

using fnd::sql;

namespace {

// Every row of a selection, read whole before anything is written; none when it cannot be prepared.
template <class Row, class Read>
std::vector<Row> readRows(const std::string& select, Read read) {
    std::vector<Row> rows;
    fnd::SqlStatement statement(Utilities::theDateBase(), select);
    if (!statement.ok()) {
        fnd::logf("Couldn't read the due rows: %@ [%@]", select, statement.errorText());
        return rows;
    }
    while (statement.step()) rows.push_back(read(statement));
    return rows;
}

// Where a definition stands in its schedule.
struct Schedule {
    std::string startDate;
    std::string nextGenDate;
    std::string endDate;
    int frequency = 0;
    int modulus = 0;
};

// The rate of a foreign currency stored in Currency; nothing for the home currency or when no
// usable rate is stored (the amount as stored is then kept).
std::optional<Rate> storedRateOf(const std::string& currency) {
    if (currency.empty() || currency == BVAppSettings::getNativeCurrency()) return std::nullopt;
    return Utilities::rateToHome(currency);
}

// The home-currency amount of an entry: the amount as stored, or its currency amount at today's
// stored rate, in the home currency's decimals.
Money homeAmount(double storedAmount, const std::string& currency, const std::string& currencyAmount) {
    const auto rate = storedRateOf(currency);
    const auto typed = rate ? Money::fromStoredText(currencyAmount, currency) : std::nullopt;
    const auto home = typed ? typed->convertedTo(BVAppSettings::getNativeCurrency(), *rate) : std::nullopt;
    return home ? *home : Money::fromStored(storedAmount, "");
}

// A home amount as the ledger writes it.
std::string amountText(double amount) { return Money::fromStored(amount, "").plain(); }

// What a transfer brings to its account, in that account's currency: the account's decimals, not the
// home currency's.
std::string arrivingText(const RecurringTransfer& transfer) {
    return Money::fromStored(transfer.amount, RecordRows::accountCurrency(transfer.toAccount)).plain();
}

// A due definition as read: its record and where it stands in its schedule.
template <class Record>
struct Due {
    Record record;
    Schedule schedule;
};

// Writes the occurrences a definition owes, from its next date up to today. `occurrence(date,
// next, nextModulus)` writes the entry of `date` and moves the definition on to `next`; it runs in
// a savepoint, so the entry and the move happen together or not at all, and the walk stops at the
// first occurrence that fails. Answers whether anything was written.
template <class Occurrence>
bool catchUp(const char* kind, int key, const Schedule& due, LedgerDate today, Occurrence occurrence) {
    const auto schedule = RecurringSchedule::ofRow(due.startDate, due.frequency, due.nextGenDate, due.modulus);
    auto date = LedgerDate::fromText(due.nextGenDate);
    if (!schedule || !date) {
        fnd::logf("can't compute next gen date of %@ %d (frequency %d, next date %@)", kind, key, due.frequency,
                  due.nextGenDate);
        return false;
    }
    // Every date due up to today, and none after the end date, also when that passed while the
    // app was closed.
    LedgerDate last = today;
    if (const auto end = LedgerDate::fromText(due.endDate); end && *end < last) last = *end;
    bool generated = false;
    while (*date <= last) {
        const LedgerDate next = schedule->nextAfter(*date);
        WriteTransaction step(false);
        if (!occurrence(*date, next, schedule->modulusOf(next)) || !step.commit()) break;
        generated = true;
        date = next;
    }
    return generated;
}

// An entry made from a definition that names an account or payee no longer held would name it too,
// and move money into or out of none. A category or subcategory gone (a ledger damaged outside the
// app: the family's order never removes one a row names) leaves the definition making its entries.
bool namesARecordGone(ReplicatedTable table, int key) {
    WriteTransaction read(false);
    const auto missing = RecordLinks::missing(read, table, key);
    return read.failed() || std::any_of(missing.begin(), missing.end(),
                                        [](const RecordLinks::Missing& named) { return !named.keptByRows; });
}

// Catches up every definition the selection answers: `occurrence(record, date, next,
// nextModulus)` writes one occurrence of it. Answers whether anything was written.
template <class Record, class Read, class Occurrence>
bool generateDue(const char* kind, ReplicatedTable table, const std::string& select, Read read, Occurrence occurrence) {
    const auto today = LedgerDate::today();
    if (!today) return false;
    bool generated = false;
    for (Due<Record> due : readRows<Due<Record>>(select, read)) {
        Record& record = due.record;
        if (namesARecordGone(table, record.key)) {
            fnd::logf("Made no entry of %@ %d: it names a record that is gone", kind, record.key);
            continue;
        }
        const bool caughtUp =
            catchUp(kind, record.key, due.schedule, *today, [&](LedgerDate date, LedgerDate next, int nextModulus) {
                return occurrence(record, date, next, nextModulus);
            });
        generated = caughtUp || generated;
    }
    return generated;
}

// ---- Texts copied into what is generated ----

// A text copied from a definition into its entries travels, in a group, in the entry's addition and
// in the definition's update. One that an operation cannot carry (an earlier version took it) is
// shortened to fit, in the definition and in its entries alike, so that generation never stops at
// it and every device stores the same; the person is told once (tellOfShortenedTexts).
bool& shortenedSinceTold() {
    static bool shortened = false;
    return shortened;
}

// What the texts of one operation may take of its size as JSON; its other fields (amounts, dates,
// origin pairs) take far less than the rest.
constexpr std::size_t kTextsJsonBytes = wire::SyncLimits::kOperationJsonBytes - (16u << 10);

// The size of a text in an operation's JSON, single quotes doubled as it travels.
std::size_t carriedBytes(std::string_view text) { return wire::SyncLimits::jsonTextBytes(fnd::sqlEscape(text)); }

// The longest start of the text, cut between characters, that an operation carries in `bytes`.
std::string startWithin(std::string_view text, std::size_t bytes) {
    std::size_t fits = 0, over = text.size() + 1;
    while (over - fits > 1) {
        const std::size_t middle = fits + (over - fits) / 2;
        (carriedBytes(text.substr(0, middle)) <= bytes ? fits : over) = middle;
    }
    return std::string(text.substr(0, fnd::graphemeBoundaryAtOrBefore(text, fits)));
}

// In a group, shortens the texts that one operation carries together until they fit it: each keeps
// an equal share of the room, and what a shorter one leaves goes to the longer ones.
void fitOneOperation(std::vector<std::string*> texts) {
    if (!WriteRules::inAGroup()) return;
    std::sort(texts.begin(), texts.end(),
              [](const std::string* a, const std::string* b) { return carriedBytes(*a) < carriedBytes(*b); });
    std::size_t room = kTextsJsonBytes;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string& text = *texts[i];
        const std::size_t share = room / (texts.size() - i);
        if (carriedBytes(text) > share) {
            fnd::logf("A recurring entry's text of %d bytes was shortened to fit one change", text.size());
            text = startWithin(text, share);
            shortenedSinceTold() = true;
        }
        room -= std::min(room, carriedBytes(text));
    }
}

// ---- The due rows of each kind ----
// Each kind's columns, then the columns of where it stands in its schedule that its record lacks.

Due<RecurringIncome> readIncome(const fnd::SqlStatement& row) {
    constexpr int modulus = RecordRows::count(RecordRows::kRecurringIncomeColumns);
    Due<RecurringIncome> due{RecordRows::recurringIncome(row), {}};
    const RecurringIncome& income = due.record;
    due.schedule = {income.startDate, income.nextGenDate, income.endDate, income.timesAYear, row.columnInt(modulus)};
    return due;
}

Due<RecurringTransfer> readTransfer(const fnd::SqlStatement& row) {
    constexpr int modulus = RecordRows::count(RecordRows::kRecurringTransferColumns), startDate = modulus + 1;
    Due<RecurringTransfer> due{RecordRows::recurringTransfer(row), {}};
    const RecurringTransfer& transfer = due.record;
    due.schedule = {row.columnText(startDate), transfer.nextGenDate, transfer.endDate, transfer.timesAYear,
                    row.columnInt(modulus)};
    return due;
}

Due<RecurringExpense> readExpense(const fnd::SqlStatement& row) {
    constexpr int startDate = RecordRows::count(RecordRows::kRecurringExpenseColumns);
    Due<RecurringExpense> due{RecordRows::recurringExpense(row), {}};
    const RecurringExpense& expense = due.record;
    due.schedule = {row.columnText(startDate), expense.nextGenDate, expense.endDate, expense.timesAYear,
                    expense.modulus};
    return due;
}

Due<RecurringBill> readBill(const fnd::SqlStatement& row) {
    constexpr int startDate = RecordRows::count(RecordRows::kRecurringBillColumns);
    Due<RecurringBill> due{RecordRows::recurringBill(row), {}};
    const RecurringBill& bill = due.record;
    due.schedule = {row.columnText(startDate), bill.nextGenDate, bill.endDate, bill.recurringIndex, bill.modulus};
    return due;
}

// Adds the definition's bill due on that day, under the definition's key, unless it is there
// already or the day lies after the definition's end.
bool addBillDueOn(const RecurringBill& bill, LedgerDate dueDate) {
    const auto endDate = LedgerDate::fromText(bill.endDate);
    if (endDate && dueDate > *endDate) return true;
    const std::string there = Utilities::getSingleValueFromSql(
        sql("SELECT count(*) FROM Bill WHERE recurringKey = %d and dueDate = date(%@);", bill.key, dueDate.text()),
        "Couldn't look for the bill");
    if (there != "0") return true;
    return BillSync::addBill(bill.payeeOrAccountKey, fnd::numberFromText(bill.amount), bill.currency,
                             bill.currencyAmount, bill.key, dueDate.text(), bill.billType, bill.catKey, bill.subCatKey,
                             bill.fromAccountKey, bill.notes, false) != 0;
}

// ---- The budget roll-over ----

struct BudgetPeriod {
    int key = 0;
    int catKey = 0;
    int subCatKey = 0;
    int cycle = 0;
    std::string startDate;
    std::string endDate;
    std::string amount;
    bool rolloverOnOff = false;
    std::string rolloverBalance;
    int modulus = 0;
    std::string budgetType;
    std::string scheduleStart;

    BudgetCalc::PeriodSetting periods() const { return {startDate, cycle, modulus, scheduleStart}; }
};

BudgetPeriod readBudgetPeriod(const fnd::SqlStatement& row) {
    return {row.columnInt(0),  row.columnInt(1),  row.columnInt(2),   row.columnInt(3),
            row.columnText(4), row.columnText(5), row.columnText(6),  row.columnText(7).starts_with("Y"),
            row.columnText(8), row.columnInt(9),  row.columnText(10), row.columnText(11)};
}

double spentIn(const BudgetPeriod& period) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and subCatKey = %d and date >= date(%@) and "
            "date <= date(%@);",
            period.subCatKey, period.startDate, period.endDate),
        "Couldn't get expense for budget period"));
}

// The period's budget: its override when there is one for exactly this period, else the setting's.
std::string budgetedIn(const BudgetPeriod& period) {
    const std::string overrideKey = Utilities::getSingleValueFromSql(
        sql("SELECT key FROM BudgetFuture WHERE subCatKey=%d and startDate=date(%@) and endDate=date(%@);",
            period.subCatKey, period.startDate, period.endDate),
        "Couldn't get budget future record");
    const int key = fnd::intFromText(overrideKey);
    if (key == 0) return period.amount;
    return Utilities::getSingleValueFromSql(sql("SELECT amount FROM BudgetFuture WHERE key='%d';", key),
                                            "Couldn't get budget future record");
}

// Closes the period: records it when anything was budgeted, spent or carried into it, and opens
// the next one with the rollover it carries (the setting's own amount stays). Answers the next
// period as stored, nothing when a write failed or the period would not move on.
std::optional<BudgetPeriod> closePeriod(const BudgetPeriod& period) {
    const double spent = spentIn(period);
    const std::string amount = budgetedIn(period);
    const double budgeted = fnd::numberFromText(amount);
    const double carriedIn = fnd::numberFromText(period.rolloverBalance);
    if ((budgeted > 0 || spent > 0 || carriedIn > 0) &&
        !SubCategorySync::addBudgetHistory(period.catKey, period.subCatKey, period.budgetType, amount, period.startDate,
                                           period.endDate, period.rolloverBalance, period.rolloverOnOff))
        return std::nullopt;

    BudgetPeriod next = period;
    const BudgetCalc::PeriodSetting nextPeriods = BudgetCalc::nextPeriod(period.periods());
    next.startDate = nextPeriods.startDate;
    if (next.startDate.empty() || next.startDate <= period.startDate) {
        fnd::logf("can't compute next start date of budget %d from %@", period.key, period.startDate);
        return std::nullopt;
    }
    next.modulus = nextPeriods.modulus;
    next.scheduleStart = nextPeriods.scheduleStart;
    next.endDate = BudgetCalc::periodEnd(nextPeriods);
    next.rolloverBalance = "0.00";
    if (period.rolloverOnOff) {
        const std::string carried = amountText(carriedIn + budgeted - spent);
        if (!carried.empty()) next.rolloverBalance = carried;
    }
    if (!SubCategorySync::setBudget2(next.catKey, next.subCatKey, -1, next.amount, next.cycle, next.startDate,
                                     next.rolloverOnOff, next.rolloverBalance, next.budgetType, next.modulus, false,
                                     false))
        return std::nullopt;
    return next;
}

}  // namespace

bool RecurringEntryGeneration::generateRecurringIncomes() {
    return generateDue<RecurringIncome>(
        "recurring income", ReplicatedTable::RecurringIncome,
        sql("SELECT %@, modulus FROM RecurringIncome WHERE deviceIdKey=%d and "
            "generateNow != 'Y' and nextGenDate <= date('now', 'localtime') and (endDate isNull or endDate = '' or "
            "nextGenDate <= endDate);",
            fnd::SqlFragment(RecordRows::kRecurringIncomeColumns), WriteRules::thisDeviceIdKey()),
        readIncome, [](RecurringIncome& income, LedgerDate date, LedgerDate next, int) {
            fitOneOperation({&income.name, &income.notes});
            const std::string amount = homeAmount(income.amount, income.currency, income.currencyAmount).plain();
            if (!IncomeSync::addIncome(income.name, date.text(), amount, income.currency, income.currencyAmount, 0,
                                       income.notes, income.addIncomeTo, false) ||
                !RecurringIncomeSync::updateRecurringIncome(
                    income, income.name, amount, income.currency, income.currencyAmount, next.text(), income.endDate,
                    income.generateNow, income.timesAYear, income.notes, income.addIncomeTo, false, date.text()))
                return false;
            income.nextGenDate = next.text();  // the update compares with the stored next date
            return true;
        });
}

bool RecurringEntryGeneration::generateRecurringTransfers() {
    return generateDue<RecurringTransfer>(
        "recurring transfer", ReplicatedTable::RecurringTransfer,
        sql("SELECT %@, modulus, startDate FROM RecurringTransfer WHERE deviceIdKey=%d and "
            "generateNow != 'Y' and nextGenDate <= date('now', 'localtime') and (endDate isNull or endDate = '' or "
            "nextGenDate <= endDate);",
            fnd::SqlFragment(RecordRows::kRecurringTransferColumns), WriteRules::thisDeviceIdKey()),
        readTransfer, [](RecurringTransfer& transfer, LedgerDate date, LedgerDate next, int nextModulus) {
            fitOneOperation({&transfer.name});
            const std::string amount = arrivingText(transfer);
            if (!TransferSync::addTransfer(date.text(), transfer.fromAccount, transfer.toAccount, amount,
                                           transfer.currency, transfer.currencyAmount, 0, transfer.name, nullptr,
                                           false) ||
                !RecurringTransferSync::updateRecurringTransfer(
                    transfer, transfer.name, transfer.fromAccount, transfer.toAccount, amount, transfer.currency,
                    transfer.currencyAmount, transfer.timesAYear, next.text(), transfer.endDate, transfer.generateNow,
                    nextModulus, false, date.text()))
                return false;
            transfer.nextGenDate = next.text();  // the update compares with the stored next date
            return true;
        });
}

bool RecurringEntryGeneration::generateRecurringExpenses() {
    const std::string notes = L("Recurring expense");
    return generateDue<RecurringExpense>(
        "recurring expense", ReplicatedTable::RecurringExpense,
        sql("SELECT %@, startDate FROM RecurringExpense WHERE deviceIdKey=%d and "
            "generateNow != 'Y' and nextGenDate <= date('now', 'localtime') and (endDate isNull or endDate = '' or "
            "nextGenDate <= endDate);",
            fnd::SqlFragment(RecordRows::kRecurringExpenseColumns), WriteRules::thisDeviceIdKey()),
        readExpense, [&](RecurringExpense& expense, LedgerDate date, LedgerDate next, int nextModulus) {
            const double amount =
                homeAmount(fnd::numberFromText(expense.amount), expense.currency, expense.currencyAmount).value();
            return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, date.text(), expense.catKey,
                                                 expense.subCatKey, amount, 1, notes, expense.payFrom, expense.payee,
                                                 expense.currency, expense.currencyAmount, 0, false) != 0 &&
                   RecurringExpenseSync::updateRecurringExpense(
                       expense, expense.subCatKey, expense.amount, expense.currency, expense.currencyAmount,
                       expense.timesAYear, next.text(), expense.endDate, expense.generateNow, nextModulus,
                       expense.payFrom, expense.payee, false, date.text());
        });
}

bool RecurringEntryGeneration::generateRecurringBills() {
    return generateDue<RecurringBill>(
        "recurring bill", ReplicatedTable::RecurringBill,
        sql("SELECT %@, startDate FROM RecurringBill WHERE deviceIdKey=%d and generateNow != 'Y' and nextGenDate <= "
            "date('now', 'localtime') "
            "and (endDate isNull or endDate = '' or nextGenDate <= endDate);",
            fnd::SqlFragment(RecordRows::kRecurringBillColumns), WriteRules::thisDeviceIdKey()),
        readBill, [](RecurringBill& bill, LedgerDate date, LedgerDate next, int nextModulus) {
            fitOneOperation({&bill.notes});
            // The bill of the following occurrence falls due on the definition's new next date.
            return addBillDueOn(bill, next) &&
                   RecurringBillSync::updateRecurringBill(
                       bill, bill.payeeOrAccountKey, bill.amount, bill.currency, bill.currencyAmount, next.text(),
                       bill.endDate, bill.generateNow, bill.billType, bill.recurringIndex, nextModulus, bill.catKey,
                       bill.subCatKey, bill.fromAccountKey, bill.notes, false, date.text());
        });
}

bool RecurringEntryGeneration::generateBudgetHistory() {
    if (isInAGroup() && !amIPrimary()) return false;
    const auto day = LedgerDate::today();
    if (!day) return false;
    const std::string todayText = day->text();
    bool closed = false;
    const auto periods = readRows<BudgetPeriod>(
        "SELECT key, catKey, subCatKey, cycle, startDate, endDate, amount, rolloverOnOff, rolloverBalance, modulus, "
        "budgetType, scheduleStart FROM BudgetSettings WHERE endDate < date('now', 'localtime');",
        readBudgetPeriod);
    for (const BudgetPeriod& ended : periods) {
        // One period at a time until the current one reaches today; each step moves the start on, and
        // the budget stops at the first step that fails.
        std::optional<BudgetPeriod> period = ended;
        while (period && period->endDate < todayText) {
            WriteTransaction step(false);
            period = closePeriod(*period);
            if (!period || !step.commit()) break;
            closed = true;
        }
    }
    return closed;
}

void RecurringEntryGeneration::tellOfShortenedTexts() {
    if (!std::exchange(shortenedSinceTold(), false)) return;
    LedgerHooks::showAlert({L("Recurring entries"),
                            L("The name or notes of a recurring entry were too long to sync with your family group. "
                              "They were shortened to fit, in the recurring entry and in the entries made from it."),
                            std::nullopt,
                            {L("OK")},
                            {}});
}

void RecurringEntryGeneration::forgetShortenedTexts() { shortenedSinceTold() = false; }

bool RecurringEntryGeneration::isInAGroup() { return SyncServer::isInAGroup(); }

bool RecurringEntryGeneration::amIPrimary() { return SyncServer::amIPrimary(); }
