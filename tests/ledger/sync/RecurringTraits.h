/*
 * Gives typed tests one interface to four write classes whose functions differ in arguments,
 * columns and look-ups. A test describes a definition with a Schedule and passes it to a trait's
 * add or update, which puts the values in the order the real function takes and supplies the
 * references. For operations from another device, the test sets the text fields and then calls
 * completeAdd or completeUpdate, which fill in the schedule and empty references through
 * putSchedule. The constants tell a shared test which outcome to expect where the classes differ.
 * The helpers work on the test's database, so they need the fixture that opens it.
 */
#pragma once
// The four recurring write classes as traits: for the write-class contract suite (each class's own
// test file instantiates it) and for the recurring suite of RecurringWritesTest.cpp, which checks
// once what the four share.
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace synctest {

// The schedule and amount a test gives a definition.
struct Schedule {
    // The last day of a long month shows whether a monthly schedule keeps its day: the shared
    // suite moves it to 2024-02-29 and on to 2024-03-31 while the start stays 2024-01-31.
    std::string nextGenDate = "2024-01-31";
    // 0 is every month. The shared tests also use 5 for yearly, 6 for weekly, 9 for daily and 10
    // for twice a month.
    int frequency = 0;
    // Reaches the updates of transfers, expenses and bills; the adds do not take it, and income's
    // update ignores it. In a twice-a-month schedule from 2024-01-31, the date 2024-02-15 goes
    // with 1 and 2024-02-29 with 0.
    int modulus = 0;
    std::string endDate;  // "" for none
    bool generateNow = false;
    std::string amount = "12.50";
    std::string currency = "EUR";
    // Differs from amount, so a test that reads both notices when they are swapped.
    std::string currencyAmount = "13.40";
};

// Columns of a definition's row, as one text.
template <class Writes>
std::string stored(int key, const std::string& columns) {
    // The columns are pasted into the statement, so any SQL expression works, such as several
    // columns joined by ||. One NULL makes the whole joined text NULL, which is why an endDate
    // that may be missing is read through quote().
    return value(fnd::format("SELECT %@ FROM %@ WHERE key = %d;", columns, Writes::kTable, key));
}

// A row of the seed's first subcategory and a fresh account, for the references.
inline int firstSubCategory() { return number("SELECT min(key) FROM SubCategory;"); }
inline int anAccount() {
    // Looking the account up by name makes repeated calls return the same key, so a test can
    // compare a stored reference with a later call. A result of 0 means that it has yet to be
    // inserted.
    const int key = number("SELECT key FROM Account WHERE name = 'Recurring test';");
    if (key) return key;
    run("INSERT INTO Account (name, accountType, deviceIdKey) VALUES ('Recurring test', 'Bank', 0);");
    const int added = number("SELECT max(key) FROM Account;");
    // The device key can be set only once the row has its key. Together with deviceIdKey 0 it
    // forms the origin pair of an account of no device, which travels as an empty id and this key.
    run(fnd::format("UPDATE Account SET deviceKey = %d WHERE key = %d;", added, added));
    return added;
}

// A schedule with the text in its text fields, for the contract suite.
inline Schedule textIn(const std::string& text, bool amountToo = false) {
    Schedule s;
    s.currency = s.currencyAmount = text;
    // An amount that is not a number is refused by income, transfer and expense, so a caller asks
    // for text here only where the class stores the amount as text.
    if (amountToo) s.amount = text;
    return s;
}

// The schedule fields of an add or update payload; the references each as an empty pair.
inline void putSchedule(SyncOperation& op, const char* frequencyKey, bool amountIsNumber, bool withModulus,
                        const std::vector<std::string>& references) {
    const Schedule s;
    // A bill's amount is among its kTextFields, which the caller has already set; writing it here
    // would overwrite that text.
    if (amountIsNumber) op.setText("amount", s.amount);
    // endDate is left out, which a receiver stores as NULL, a schedule without an end.
    op.setText("nextGenDate", s.nextGenDate).setFlag("generateNow", false).setInt(frequencyKey, s.frequency);
    // Only updates carry the modulus. An add has none, and the receiver stores 0.
    if (withModulus) op.setInt("modulus", 0);
    // The prefix "account" gives accountDeviceId and accountDeviceKey. An empty id with key 0
    // refers to no row, so the operation does not depend on what the receiver holds.
    for (const auto& prefix : references) op.setIdentifier(prefix + "DeviceId", "").setInt(prefix + "DeviceKey", 0);
}

// Income is the one class of the four whose updates carry no modulus; a receiver has to find the
// half of a twice-a-month schedule from its dates.
struct RecurringIncomeWrites {
    static constexpr const char* kTable = "RecurringIncome";
    static constexpr const char *kAdd = "AddRecurringIncome", *kUpdate = "UpdateRecurringIncome",
                                *kDelete = "DeleteRecurringIncome";
    // Serves both as the column name and as the payload key, so the two must stay the same.
    static constexpr const char* kFrequency = "timesAYear";
    // When true, add returns 0 and update returns false for an amount that is not a number, and
    // putSchedule supplies the amount.
    static constexpr bool kAmountIsNumber = true;
    static constexpr bool kModulusTravels = false;
    // How a received update and delete find their row: by the record of the origin pair (an empty
    // identifier then names device key 0), or by the key look-up (which takes it as a local key).
    static constexpr bool kUpdateFindsRecord = true, kDeleteFindsRecord = false;
    static inline const std::vector<TextField> kTextFields = {
        {"name", "name"}, {"notes", "notes"}, {"currency", "currency"}, {"currencyAmount", "currencyAmount"}};
    // These must match the prefixes given to putSchedule in completeAdd, each with "DeviceId"
    // appended.
    static inline const std::vector<std::string> kReferenceIds = {"accountDeviceId"};
    static void completeAdd(SyncOperation& op) { putSchedule(op, kFrequency, true, false, {"account"}); }
    static void completeUpdate(SyncOperation& op) { completeAdd(op); }

    // Reads the next date and frequency from the row on each call, so that a second update in a
    // test starts from what the first one wrote. A key without a row gives a record that matches
    // nothing stored.
    static RecurringIncome record(int key) {
        RecurringIncome r;
        r.key = key;
        r.nextGenDate = value(fnd::format("SELECT nextGenDate FROM RecurringIncome WHERE key = %d;", key));
        r.timesAYear = number(fnd::format("SELECT timesAYear FROM RecurringIncome WHERE key = %d;", key));
        return r;
    }
    // The text goes in as both name and notes, which lets one argument reach every free-text
    // field. The result is the new key, or 0 when the add is refused.
    static int add(const Schedule& s, const std::string& t = "Salary") {
        return RecurringIncomeSync::addRecurringIncome(t, s.amount, s.currency, s.currencyAmount, s.nextGenDate,
                                                       s.endDate, s.generateNow, s.frequency, t, anAccount());
    }
    // With needTrans false the update joins the transaction the caller has open, and the caller
    // commits or rolls back. A passedDate marks the update as the generation that made that
    // occurrence; an empty one marks a person's edit.
    static bool update(int key, const Schedule& s, bool needTrans = true, const std::string& t = "Salary",
                       const std::string& passedDate = "") {
        return RecurringIncomeSync::updateRecurringIncome(record(key), t, s.amount, s.currency, s.currencyAmount,
                                                          s.nextGenDate, s.endDate, s.generateNow, s.frequency, t,
                                                          anAccount(), needTrans, passedDate);
    }
    // Two arguments select the Schedule overload, so this does not call itself.
    static int add(const std::string& t) { return add(textIn(t), t); }
    static bool update(int key, const std::string& t) { return update(key, textIn(t), true, t); }
    static bool remove(int key) { return RecurringIncomeSync::deleteRecurringIncome(record(key)); }
};

// A transfer refers to two accounts. The helpers pass 0 as the receiving one, which is stored as 0
// and travels as an empty id with key 0.
struct RecurringTransferWrites {
    static constexpr const char* kTable = "RecurringTransfer";
    static constexpr const char *kAdd = "AddRecurringTransfer", *kUpdate = "UpdateRecurringTransfer",
                                *kDelete = "DeleteRecurringTransfer";
    static constexpr const char* kFrequency = "timesAYear";
    static constexpr bool kAmountIsNumber = true;
    static constexpr bool kModulusTravels = true;
    static constexpr bool kUpdateFindsRecord = true, kDeleteFindsRecord = false;
    static inline const std::vector<TextField> kTextFields = {
        {"name", "name"}, {"currency", "currency"}, {"currencyAmount", "currencyAmount"}};
    static inline const std::vector<std::string> kReferenceIds = {"fromAccountDeviceId", "toAccountDeviceId"};
    static void completeAdd(SyncOperation& op) {
        putSchedule(op, kFrequency, true, false, {"fromAccount", "toAccount"});
    }
    // Differs from completeAdd in the modulus alone, in line with kModulusTravels.
    static void completeUpdate(SyncOperation& op) {
        putSchedule(op, kFrequency, true, true, {"fromAccount", "toAccount"});
    }

    static RecurringTransfer record(int key) {
        RecurringTransfer r;
        r.key = key;
        r.nextGenDate = value(fnd::format("SELECT nextGenDate FROM RecurringTransfer WHERE key = %d;", key));
        r.timesAYear = number(fnd::format("SELECT timesAYear FROM RecurringTransfer WHERE key = %d;", key));
        return r;
    }
    static int add(const Schedule& s, const std::string& t = "Savings") {
        // The frequency comes before the next date here, but after generateNow for income. Since
        // int and bool convert to each other silently, a misplaced argument can still compile.
        return RecurringTransferSync::addRecurringTransfer(t, anAccount(), 0, s.amount, s.currency, s.currencyAmount,
                                                           s.frequency, s.nextGenDate, s.endDate, s.generateNow);
    }
    static bool update(int key, const Schedule& s, bool needTrans = true, const std::string& t = "Savings",
                       const std::string& passedDate = "") {
        return RecurringTransferSync::updateRecurringTransfer(record(key), t, anAccount(), 0, s.amount, s.currency,
                                                              s.currencyAmount, s.frequency, s.nextGenDate, s.endDate,
                                                              s.generateNow, s.modulus, needTrans, passedDate);
    }
    static int add(const std::string& t) { return add(textIn(t), t); }
    static bool update(int key, const std::string& t) { return update(key, textIn(t), true, t); }
    static bool remove(int key) { return RecurringTransferSync::deleteRecurringTransfer(record(key)); }
};

// An expense has no name or notes, so the text parameter of add and update is unnamed and unused.
// It stays in the signatures because the shared tests pass the same arguments to each class.
struct RecurringExpenseWrites {
    static constexpr const char* kTable = "RecurringExpense";
    static constexpr const char *kAdd = "AddRecurringExpense", *kUpdate = "UpdateRecurringExpense",
                                *kDelete = "DeleteRecurringExpense";
    static constexpr const char* kFrequency = "timesAYear";
    static constexpr bool kAmountIsNumber = true;
    static constexpr bool kModulusTravels = true;
    // The update goes by the key look-up, unlike in the other three classes. An update with an
    // empty device id therefore changes the local row of that key: the shared test expects
    // "changed" here and "EUR" for the others.
    static constexpr bool kUpdateFindsRecord = false, kDeleteFindsRecord = false;
    static inline const std::vector<TextField> kTextFields = {{"currency", "currency"},
                                                              {"currencyAmount", "currencyAmount"}};
    // The category is not among the references, because the receiver derives it from the
    // subcategory.
    static inline const std::vector<std::string> kReferenceIds = {"subcategoryDeviceId", "payFromDeviceId",
                                                                  "payeeDeviceId"};
    static void completeAdd(SyncOperation& op) {
        putSchedule(op, kFrequency, true, false, {"subcategory", "payFrom", "payee"});
    }
    static void completeUpdate(SyncOperation& op) {
        putSchedule(op, kFrequency, true, true, {"subcategory", "payFrom", "payee"});
    }

    static RecurringExpense record(int key) {
        RecurringExpense r;
        r.key = key;
        return r;
    }
    static int add(const Schedule& s, const std::string& = "") {
        // Uses the lowest subcategory key, which exists in the seed, so a category can be derived.
        // The final 0 means no payee.
        return RecurringExpenseSync::addRecurringExpense(firstSubCategory(), s.amount, s.currency, s.currencyAmount,
                                                         s.frequency, s.nextGenDate, s.endDate, s.generateNow,
                                                         anAccount(), 0);
    }
    static bool update(int key, const Schedule& s, bool needTrans = true, const std::string& = "",
                       const std::string& passedDate = "") {
        return RecurringExpenseSync::updateRecurringExpense(
            record(key), firstSubCategory(), s.amount, s.currency, s.currencyAmount, s.frequency, s.nextGenDate,
            s.endDate, s.generateNow, s.modulus, anAccount(), 0, needTrans, passedDate);
    }
    // The text reaches only currency and currencyAmount; the amount stays 12.50.
    static int add(const std::string& t) { return add(textIn(t), t); }
    static bool update(int key, const std::string& t) { return update(key, textIn(t), true, t); }
    static bool remove(int key) { return RecurringExpenseSync::deleteRecurringExpense(record(key)); }
};

// A bill keeps its amount as text, names its frequency recurringIndex, and refers to a category as
// well as a subcategory.
struct RecurringBillWrites {
    static constexpr const char* kTable = "RecurringBill";
    static constexpr const char *kAdd = "AddRecurringBill", *kUpdate = "UpdateRecurringBill",
                                *kDelete = "DeleteRecurringBill";
    static constexpr const char* kFrequency = "recurringIndex";
    // Sends the shared amount test down its other branch, which expects '12.50' to be stored as
    // that text and not as 12.5.
    static constexpr bool kAmountIsNumber = false;
    static constexpr bool kModulusTravels = true;
    // Deletes go by the record as well, so the shared test expects the row to survive its delete
    // here, while the other three classes lose theirs.
    static constexpr bool kUpdateFindsRecord = true, kDeleteFindsRecord = true;
    // The amount is text that the statements quote.
    static inline const std::vector<TextField> kTextFields = {
        {"notesText", "notes"}, {"amount", "amount"}, {"currency", "currency"}, {"currencyAmount", "currencyAmount"}};
    static inline const std::vector<std::string> kReferenceIds = {"payeeDeviceId", "categoryDeviceId",
                                                                  "subcategoryDeviceId", "payAccountDeviceId"};
    static void completeAdd(SyncOperation& op) {
        // billType is neither a schedule field nor a reference, so putSchedule does not cover it.
        op.setInt("billType", 0);
        putSchedule(op, kFrequency, false, false, {"payee", "category", "subcategory", "payAccount"});
    }
    static void completeUpdate(SyncOperation& op) {
        op.setInt("billType", 0);
        putSchedule(op, kFrequency, false, true, {"payee", "category", "subcategory", "payAccount"});
    }

    static RecurringBill record(int key) {
        RecurringBill r;
        r.key = key;
        return r;
    }
    static int add(const Schedule& s, const std::string& t = "Rent") {
        return RecurringBillSync::addRecurringBill(0, s.amount, s.currency, s.currencyAmount, s.nextGenDate, s.endDate,
                                                   s.generateNow, 0, s.frequency, 0, firstSubCategory(), anAccount(),
                                                   t);
    }
    static bool update(int key, const Schedule& s, bool needTrans = true, const std::string& t = "Rent",
                       const std::string& passedDate = "") {
        // The frequency and the modulus are neighbouring ints, so swapping them would compile and
        // store a wrong schedule.
        return RecurringBillSync::updateRecurringBill(
            record(key), 0, s.amount, s.currency, s.currencyAmount, s.nextGenDate, s.endDate, s.generateNow, 0,
            s.frequency, s.modulus, 0, firstSubCategory(), anAccount(), t, needTrans, passedDate);
    }
    // Passing true puts the text into the amount too, so the contract suite covers that field for
    // bills.
    static int add(const std::string& t) { return add(textIn(t, true), t); }
    static bool update(int key, const std::string& t) { return update(key, textIn(t, true), true, t); }
    static bool remove(int key) { return RecurringBillSync::deleteRecurringBill(record(key)); }
};

}  // namespace synctest
