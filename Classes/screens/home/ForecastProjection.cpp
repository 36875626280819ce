/*
 * Builds forecast lines from the ledger in two ways: for the household in the home currency, and
 * for one account in that account's currency. Both follow the same path: SQL picks recorded rows
 * and recurring definitions, the read helpers turn each row or occurrence into a line, and the
 * lines are then sorted by date. The account forecast also adds month-end lines and, once sorted,
 * running balances. Bills go through a currency conversion that may find no rate; those are
 * reported to the caller's HomeTotal instead of becoming lines. The type code of a line decides
 * its sign.
 */
#include "Classes/screens/home/ForecastProjection.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using fnd::sql;

namespace {

using Lines = std::vector<Forecast>;

// Codes missing from this list, such as "I", "TI" or "RBI", count as incoming, so a new outgoing
// code must be added here or it would raise the balance. "M" is missing too, without effect
// because its amount is 0.
constexpr std::array<const char*, 8> kOutgoing = {"E", "RE", "B", "RB", "BO", "RBO", "TO", "RTO"};

Forecast line(std::string type, LedgerDate day, std::string description, double amount, std::string notes) {
    Forecast f;
    f.type = std::move(type);
    // The day goes in twice: the detail rows print the text, while ForecastSummary compares
    // datedate. The balance is filled in later, by runningBalances or entriesWithBalances.
    f.date = day.text();
    f.datedate = Utilities::getNSDateFromSQLiteDate(f.date).value_or(fnd::Date{});
    f.description = std::move(description);
    f.amount = amount;
    f.notes = std::move(notes);
    return f;
}

// Rows of date, description, amount and notes, each a line of `type`; a row whose date is no day is
// left out. A query that fails is logged and keeps the lines read before it.
void readRecorded(Lines& out, const std::string& type, const std::string& query) {
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.ok() && rows.step())
        if (const auto day = LedgerDate::fromText(rows.columnText(0)))
            out.push_back(line(type, *day, rows.columnText(1), rows.columnDouble(2), rows.columnText(3)));
    if (!rows.ok() || rows.failed()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

// What one row of a recurring query projects: the line of each occurrence (its date is set per
// occurrence) and the definition's schedule.
struct Projected {
    Forecast pattern;
    ForecastProjection::Recurring definition;
    std::optional<Money> leftOut;  // the amount each occurrence would count, had it a rate
    std::string lacking;           // the currency whose rate it lacks
};

// The schedule columns, from `first` on: frequency, next date, modulus, end date, start date.
ForecastProjection::Recurring scheduleAt(const fnd::SqlStatement& row, int first, bool billAhead) {
    // The five columns must stand side by side in every recurring query, since callers pass only
    // the position of the first. billAhead is true for the RecurringBill queries alone.
    ForecastProjection::Recurring r;
    r.frequency = row.columnInt(first);
    r.nextGenDate = row.columnText(first + 1);
    r.modulus = row.columnInt(first + 2);
    r.endDate = row.columnText(first + 3);
    r.startDate = row.columnText(first + 4);
    r.billAhead = billAhead;
    return r;
}

// Every occurrence of every row of a recurring query; a query that cannot be prepared adds nothing.
// An occurrence of a row without a rate is left out, into `leftOut`.
void readRecurring(Lines& out, const std::string& query, LedgerDate today, LedgerDate horizon,
                   const std::function<Projected(const fnd::SqlStatement&)>& read, HomeTotal* leftOut = nullptr) {
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.ok() && rows.step()) {
        const Projected p = read(rows);
        // A row without a rate is reported once per occurrence, so a bill of 50 with three dates
        // up to the horizon calls leaveOut three times with 50.
        for (const LedgerDate day : ForecastProjection::occurrences(p.definition, today, horizon)) {
            if (!p.leftOut)
                out.push_back(line(p.pattern.type, day, p.pattern.description, p.pattern.amount, p.pattern.notes));
            else if (leftOut)
                leftOut->leaveOut(*p.leftOut, p.lacking);
        }
    }
}

// Rows of date, description, notes and a bill's amount, currency and currency amount, each a line of
// `type` with the bill in `currency` at the stored rates; a bill without a rate into it is left out,
// into `leftOut`. A query that fails is logged and keeps the lines read before it.
void readBills(Lines& out, const std::string& type, const std::string& currency, const std::string& query,
               HomeTotal* leftOut) {
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.ok() && rows.step()) {
        const auto day = LedgerDate::fromText(rows.columnText(0));
        if (!day) continue;
        const Money bill = BillValue::ofRow(rows, 3, 4, 5);
        if (const auto counted = BillValue::in(bill, currency))
            out.push_back(line(type, *day, rows.columnText(1), counted->value(), rows.columnText(2)));
        else if (leftOut)
            leftOut->leaveOut(bill, BillValue::withoutRate(bill, currency));
    }
    if (!rows.ok() || rows.failed()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

Projected projected(std::string type, std::string description, double amount, std::string notes,
                    ForecastProjection::Recurring definition) {
    Projected p;
    p.pattern.type = std::move(type);
    p.pattern.description = std::move(description);
    p.pattern.amount = amount;
    p.pattern.notes = std::move(notes);
    p.definition = std::move(definition);
    return p;
}

// A recurring bill's occurrences, each the bill in `currency` at the stored rates, or left out.
Projected projectedBill(std::string type, std::string description, const Money& bill, const std::string& currency,
                        std::string notes, ForecastProjection::Recurring definition) {
    const auto counted = BillValue::in(bill, currency);
    // The 0 is used only when no rate was found, and it never becomes a line, because leftOut is
    // then set below and readRecurring skips the pattern.
    Projected p = projected(std::move(type), std::move(description), counted ? counted->value() : 0, std::move(notes),
                            std::move(definition));
    if (!counted) {
        p.leftOut = bill;
        p.lacking = BillValue::withoutRate(bill, currency);
    }
    return p;
}

// The amount of an entry (columns prefixed by `alias`) as the register books it on an account in
// `currency`: its currency amount when the entry is in that currency, else its home amount.
fnd::SqlFragment bookedAmount(const char* alias, const std::string& currency) {
    // The alias includes its dot ("E.") or is empty for a query on one table. With USD as home
    // currency and an account in EUR, an entry in EUR yields its currencyAmount, or its amount if
    // that is null; an entry with a blank or null currency reads as USD and yields its amount.
    const fnd::SqlFragment t(alias);
    return fnd::sqlFragment(
        "(CASE WHEN ifnull(nullif(%@currency, ''), %@) = %@ THEN ifnull(%@currencyAmount, %@amount) ELSE %@amount END)",
        t, BVAppSettings::getNativeCurrency(), currency, t, t, t);
}

void sortByDate(Lines& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Forecast& a, const Forecast& b) { return a.compare(b) < 0; });
}

}  // namespace

// ---- Cycles ----

int ForecastProjection::cycleCount(const std::string& storedIndex, const std::vector<int>& lengths) {
    if (lengths.empty()) return 0;
    // With lengths 3, 6 and 12, an index of 2 gives 12, while 7 or -1 falls back to the first
    // length, 3.
    const int index = fnd::intFromText(storedIndex);
    return lengths[index >= 0 && static_cast<std::size_t>(index) < lengths.size() ? static_cast<std::size_t>(index)
                                                                                  : 0];
}

std::vector<ForecastProjection::Cycle> ForecastProjection::cycles(LedgerDate today, int cycleStartDay, int count) {
    // Held to 28 at most so that the start day exists in every month, February included.
    const int s = std::clamp(cycleStartDay, 1, 28);
    // Before the start day, today still belongs to the cycle that began last month. For 10 March
    // and start day 20, offset is -1 and captionOffset 0, so the first cycle runs from 20 February
    // to 19 March and is named after March.
    const int offset = today.day() >= s ? 0 : -1;
    const int captionOffset = s >= 16 ? offset + 1 : offset;
    const LedgerDate firstOfMonth = *LedgerDate::fromCivil(today.year(), today.month(), 1);
    std::vector<Cycle> all;
    for (int i = 0; i < count; ++i) {
        const LedgerDate start = firstOfMonth.plusMonths(offset + i).plusDays(s - 1);
        // The end is the day before the next cycle's start, which leaves no gap or overlap. With
        // start day 1 this adds -1 day and lands on the last day of the month.
        all.push_back({start, firstOfMonth.plusMonths(offset + i + 1).plusDays(s - 2), captionOffset + i});
    }
    return all;
}

// ---- Recurring definitions ----

bool ForecastProjection::isValidStep(int frequency, int modulus) {
    if (!RecurringSchedule::isFrequency(frequency) || modulus < 0) return false;
    // Twice a month has just two steps, 0 and 1; for the other frequencies the sum of code and
    // modulus must lie inside recurringDateSteps.
    if (frequency == RecurringSchedule::kTwiceAMonth) return modulus <= 1;
    return frequency + modulus < static_cast<int>(RecurringSchedule::recurringDateSteps.size());
}

std::vector<LedgerDate> ForecastProjection::occurrences(const Recurring& definition, LedgerDate today,
                                                        LedgerDate horizon) {
    std::vector<LedgerDate> dates;
    if (!isValidStep(definition.frequency, definition.modulus)) return dates;
    const auto schedule = RecurringSchedule::ofRow(definition.startDate, definition.frequency, definition.nextGenDate,
                                                   definition.modulus);
    auto date = LedgerDate::fromText(definition.nextGenDate);
    // Both must hold a value before they are dereferenced below; a definition without a usable
    // schedule or next date has no occurrences.
    if (!schedule || !date) return dates;
    // Text that is no date leaves end without a value, and the projection then runs to the
    // horizon.
    const auto end = LedgerDate::fromText(definition.endDate);
    // With today 10 May and a monthly next date of 15 May, an expense is projected from 15 May but
    // a bill from 15 June. With a next date of 15 April both start on 15 May, since the extra step
    // for bills applies only to a next date still ahead.
    if (*date <= today) {
        // The generation records the occurrences up to today (a bill's with the following one).
        while (*date <= today) date = schedule->nextAfter(*date);
    } else if (definition.billAhead) {
        date = schedule->nextAfter(*date);
    }
    // The horizon and the end date can both be occurrences themselves. This loop and the one above
    // rely on nextAfter returning a later date each time, or they would not end.
    for (; *date <= horizon && (!end || *date <= *end); date = schedule->nextAfter(*date)) dates.push_back(*date);
    return dates;
}

// ---- The forecasts ----

bool ForecastProjection::isOutgoing(const std::string& type) {
    return std::find(kOutgoing.begin(), kOutgoing.end(), type) != kOutgoing.end();
}

std::vector<Forecast> ForecastProjection::incomeAndExpenses(LedgerDate today, const std::vector<Cycle>& cycles,
                                                            HomeTotal* leftOut) {
    Lines lines;
    if (cycles.empty()) return lines;
    const std::string home = BVAppSettings::getNativeCurrency();
    // The first cycle may have begun before today, so recorded rows reach back to its start, while
    // recurring definitions are projected only after today.
    const std::string from = cycles.front().start.text();
    const LedgerDate horizon = cycles.back().end;
    const std::string to = horizon.text();
    // Takes the rows marked as detail entries, each on its own date, whereas accountMovements
    // books an expense of two or more periods once, by its master's row.
    readRecorded(lines, "E",
                 sql("select E.date, S.name, E.amount, E.notes from Expense E, SubCategory S WHERE E.isDetailEntry = "
                     "'Y' and E.date>=date(%@) and E.date <= date(%@) and E.subCatKey = S.key order by E.date;",
                     from, to));
    // The fixed text 'Unpaid Bill' stands in the third column, so readBills stores it as the
    // notes. Only billType 0 is read, where payeeKey is matched to a Payee; for billType 1
    // accountMovements matches it to an account.
    readBills(lines, "B", home,
              sql("select B.dueDate, P.name, 'Unpaid Bill', B.amount, B.currency, B.currencyAmount from Bill B, Payee "
                  "P WHERE billType = 0 and B.dueDate>=date(%@) and B.dueDate <= date(%@) and B.paid != 'Y' and "
                  "B.payeeKey = P.key;",
                  from, to),
              leftOut);
    readRecorded(
        lines, "I",
        sql("SELECT date, name, amount, notes from Income WHERE date>=date(%@) and date <= date(%@);", from, to));

    readRecurring(lines,
                  "SELECT S.name, R.amount, R.timesAYear, R.nextGenDate, R.modulus, R.endDate, R.startDate FROM "
                  "RecurringExpense R, SubCategory S WHERE R.generateNow != 'Y' and R.subCatKey = S.key;",
                  today, horizon, [](const fnd::SqlStatement& row) {
                      return projected("RE", row.columnText(0), row.columnDouble(1), L("Recurring Expense"),
                                       scheduleAt(row, 2, false));
                  });
    readRecurring(lines,
                  "SELECT name, amount, timesAYear, nextGenDate, modulus, endDate, startDate FROM RecurringIncome "
                  "WHERE generateNow != 'Y';",
                  today, horizon, [](const fnd::SqlStatement& row) {
                      return projected("RI", row.columnText(0), row.columnDouble(1), L("Recurring Income"),
                                       scheduleAt(row, 2, false));
                  });
    readRecurring(
        lines,
        "SELECT P.name, B.amount, B.recurringIndex, B.nextGenDate, B.modulus, B.endDate, B.startDate, B.currency, "
        "B.currencyAmount FROM RecurringBill B, Payee P WHERE B.generateNow != 'Y' and B.billType = 0 and "
        "B.payeeOrAccountKey = P.key;",
        today, horizon,
        [&home](const fnd::SqlStatement& row) {
            // Amount, currency and currency amount sit at 1, 7 and 8 because the schedule needs
            // columns 2 to 6 in one run. Capturing home by reference works since readRecurring
            // calls the lambda before it returns.
            return projectedBill("RB", row.columnText(0), BillValue::ofRow(row, 1, 7, 8), home, L("Recurring Bill"),
                                 scheduleAt(row, 2, true));
        },
        leftOut);
    // The sources were read one after another, so the date order comes only from here.
    // ForecastSummary depends on it, as it stops at the first entry past the end.
    sortByDate(lines);
    return lines;
}

std::vector<Forecast> ForecastProjection::accountMovements(int k, LedgerDate today, const std::vector<Cycle>& cycles,
                                                           double startingBalance, HomeTotal* leftOut) {
    Lines lines;
    if (cycles.empty()) return lines;
    // Recorded expenses, income and transfers count from the day after today, whereas unpaid bills
    // due today are included. The caller's startingBalance must therefore already contain what was
    // booked through today.
    const std::string now = today.text();
    const LedgerDate horizon = cycles.back().end;
    const std::string to = horizon.text();
    const std::string currency = RecordRows::accountCurrency(k);
    // Expenses as the register books them: a divided expense moves the account by the whole on its
    // first day (its master's row), not once more with each later part.
    readRecorded(lines, "E",
                 sql("select E.date, S.name, %@, E.notes from Expense E, SubCategory S WHERE E.payFrom = "
                     "%d and E.date>date(%@) and E.date <= date(%@) and E.subCatKey = S.key and (CASE WHEN "
                     "E.isDetailEntry = 'Y' THEN NOT EXISTS (SELECT 1 FROM Expense M WHERE M.key = E.masterKey and "
                     "M.periods >= 2) ELSE E.periods >= 2 END) order by E.date;",
                     bookedAmount("E.", currency), k, now, to));
    // Bills as their payment will move the account: in its currency, at the stored rates.
    readBills(lines, "BI", currency,
              sql("select B.dueDate, 'Unpaid Bill', 'Paid as transfer', B.amount, B.currency, B.currencyAmount from "
                  "Bill B WHERE B.amount != 0 and billType = 1 and B.dueDate>=date(%@) and B.dueDate <= date(%@) and "
                  "B.paid != 'Y' and B.payeeKey = %d;",
                  now, to, k),
              leftOut);
    // The paying side is matched through fromAccountKey without a look at billType, so a bill to a
    // payee and one paid as a transfer both lower the account.
    readBills(lines, "BO", currency,
              sql("select B.dueDate, 'Bill Payment', B.notes, B.amount, B.currency, B.currencyAmount from Bill B "
                  "WHERE B.amount != 0 and B.dueDate>=date(%@) and B.dueDate <= date(%@) and B.paid != 'Y' and "
                  "B.fromAccountKey = %d;",
                  now, to, k),
              leftOut);
    readRecorded(lines, "I",
                 sql("SELECT date, name, %@, notes from Income WHERE addIncomeTo = %d and date>date(%@) "
                     "and date <= date(%@);",
                     bookedAmount("", currency), k, now, to));

    readRecurring(lines,
                  sql("SELECT S.name, %@, R.timesAYear, R.nextGenDate, R.modulus, R.endDate, R.startDate "
                      "FROM RecurringExpense R, SubCategory S WHERE R.generateNow != 'Y' and R.payFrom = %d and "
                      "R.subCatKey = S.key;",
                      bookedAmount("R.", currency), k),
                  today, horizon, [](const fnd::SqlStatement& row) {
                      return projected("RE", row.columnText(0), row.columnDouble(1), L("Recurring Expense"),
                                       scheduleAt(row, 2, false));
                  });
    readRecurring(lines,
                  sql("SELECT name, %@, timesAYear, nextGenDate, modulus, endDate, startDate FROM "
                      "RecurringIncome WHERE generateNow != 'Y' and addIncomeTo = %d;",
                      bookedAmount("", currency), k),
                  today, horizon, [](const fnd::SqlStatement& row) {
                      return projected("RI", row.columnText(0), row.columnDouble(1), L("Recurring Income"),
                                       scheduleAt(row, 2, false));
                  });
    readRecurring(
        lines,
        sql("SELECT B.amount, B.recurringIndex, B.nextGenDate, B.modulus, B.endDate, B.startDate, B.currency, "
            "B.currencyAmount FROM RecurringBill B WHERE B.generateNow != 'Y' and B.amount != 0 and B.billType = 1 "
            "and B.payeeOrAccountKey = %d;",
            k),
        today, horizon,
        [&currency](const fnd::SqlStatement& row) {
            return projectedBill("RBI", L("Recuring Bill"), BillValue::ofRow(row, 0, 6, 7), currency,
                                 L("Paid as transfer-in"), scheduleAt(row, 1, true));
        },
        leftOut);
    readRecurring(
        lines,
        sql("SELECT B.amount, B.recurringIndex, B.nextGenDate, B.modulus, B.endDate, B.startDate, B.notes, "
            "B.currency, B.currencyAmount FROM RecurringBill B WHERE B.generateNow != 'Y' and B.currencyAmount != 0 "
            "and B.fromAccountKey = %d;",
            k),
        today, horizon,
        [&currency](const fnd::SqlStatement& row) {
            const std::string notes = row.columnText(6);
            return projectedBill("RBO", L("Recuring Bill"), BillValue::ofRow(row, 0, 7, 8), currency,
                                 notes.empty() ? L("Bill payment") : notes, scheduleAt(row, 1, true));
        },
        leftOut);

    // Transfers: out at the amount in this account's currency, in at the amount received. Every
    // transfer still to come is listed, also one beyond the last cycle (after its month end).
    const std::string transfers =
        sql("SELECT transferDate, fromAccount, toAccount, amount, currencyAmount, notes FROM Transfer WHERE "
            "(fromAccount = %d or toAccount = %d) and transferDate > date(%@);",
            k, k, now);
    // A transfer after the last cycle sorts behind the last month-end line, so it does not alter
    // any month-end balance.
    fnd::SqlStatement rows(Utilities::theDateBase(), transfers);
    while (rows.ok() && rows.step()) {
        const auto day = LedgerDate::fromText(rows.columnText(0));
        if (!day) continue;
        // The side is found by comparing fromAccount with k. A transfer from account 3 to account
        // 5 with currencyAmount 100 and amount 90 is a "TO" of 100 for account 3 and a "TI" of 90
        // for account 5.
        const bool out = rows.columnInt(1) == k;
        lines.push_back(line(out ? "TO" : "TI", *day, out ? L("Transfer out") : L("Transfer in"),
                             rows.columnDouble(out ? 4 : 3), rows.columnText(5)));
    }
    readRecurring(lines,
                  sql("SELECT name, fromAccount, toAccount, amount, currencyAmount, notes, timesAYear, nextGenDate, "
                      "modulus, endDate, startDate FROM RecurringTransfer WHERE generateNow != 'Y' and (fromAccount = "
                      "%d or toAccount = %d);",
                      k, k),
                  today, horizon, [k](const fnd::SqlStatement& row) {
                      const bool out = row.columnInt(1) == k;
                      return projected(out ? "RTO" : "RTI", row.columnText(0), row.columnDouble(out ? 4 : 3),
                                       L("Recurring Transfer"), scheduleAt(row, 6, false));
                  });

    // These go in last and with amount 0, so that after the stable sort each one follows the
    // movements of its day and takes on the balance reached by then.
    for (const Cycle& cycle : cycles)
        lines.push_back(
            line("M", cycle.end, L("Month-end Balance"), 0, Utilities::getMonthAsMMMYYYY(cycle.captionMonth)));
    sortByDate(lines);
    // Must follow the sort, because each balance builds on the line before it in the vector.
    runningBalances(lines, startingBalance);
    return lines;
}

void ForecastProjection::runningBalances(std::vector<Forecast>& lines, double start) {
    double balance = start;
    for (Forecast& f : lines) {
        // The direction comes from the type, not from the sign of the amount. From a start of 100,
        // an "E" of 30 leaves 70, an "I" of 50 makes 120 and an "M" of 0 repeats 120.
        balance += isOutgoing(f.type) ? -f.amount : f.amount;
        f.balance = balance;
    }
}
