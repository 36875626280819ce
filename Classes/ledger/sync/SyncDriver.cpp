/*
 * Turns commands written as JSON objects into calls on the ledger's write and sync classes, and
 * answers with an object holding "ok" and, on failure, "error". performLine parses the text and
 * hands it to perform, which picks a helper by the command's "do". Record writes go through a
 * table of kinds that maps plain fields to the local entries of each write class. Commands refer
 * to records by name or by origin pair, and small look-ups turn these into local keys, where 0
 * means not found. A successful write or reconcile mark ends by starting an upload, so the change
 * must be stored before that.
 */
#include "Classes/ledger/sync/SyncDriver.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// The error text goes into the reply only when ok is false. Callers can therefore pass a text
// whatever the result, as balances() and outcome() do.
fnd::Value answer(bool ok, const std::string& error = "") {
    fnd::Value reply;
    reply["ok"] = ok;
    if (!ok) reply["error"] = error;
    return reply;
}

std::string text(const fnd::Value& fields, const char* key) { return fields[key].asString(); }
// Reads as far as the text is a number and gives 0 when it does not start with one: "12.5x"
// becomes 12.5 and empty text 0. No error is raised, so a mistyped amount reaches the write class
// as a number.
double number(const fnd::Value& fields, const char* key) { return std::strtod(text(fields, key).c_str(), nullptr); }
// Like number(), but stops at the first character that is not a digit: "3.9" gives 3 and empty
// text 0. A "type" or "frequency" that is empty therefore counts as code 0.
int integer(const fnd::Value& fields, const char* key) { return std::atoi(text(fields, key).c_str()); }

// The currency of an amount: the home currency unless the fields name another.
std::string currency(const fnd::Value& fields) {
    // The fallback works together with currencyAmount(). An amount of "10.00" with neither field
    // given is stored as 10.00 in the home currency on both sides.
    const std::string named = text(fields, "currency");
    return named.empty() ? BVAppSettings::getNativeCurrency() : named;
}
// The amount in that currency: the home-currency amount unless the fields give another.
std::string currencyAmount(const fnd::Value& fields) {
    // No exchange rate is applied. With "amount" "10.00" and only a foreign "currency" named, the
    // foreign amount is "10.00" too, so a command that wants another figure must give
    // "currencyAmount" itself.
    const std::string given = text(fields, "currencyAmount");
    return given.empty() ? text(fields, "amount") : given;
}

// The local key of the record of that table with that name; 0 when there is none.
int keyNamed(ReplicatedTable table, const std::string& name) {
    // An optional field left empty must not match a record whose name happens to be empty, so it
    // answers 0 without a query.
    if (name.empty()) return 0;
    // Names need not be unique. Ordering by key makes the choice repeatable: with two records of
    // the same name under keys 4 and 9, the answer is 4. The table name comes from WriteRules, not
    // from the command.
    return std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM %@ WHERE name = %@ ORDER BY key LIMIT 1;",
                                                  fnd::SqlFragment(WriteRules::tableName(table)), name),
                                         "Couldn't find the record")
            .c_str());
}
int keyNamed(ReplicatedTable table, const fnd::Value& fields, const char* key) {
    // Lets the write kinds resolve a reference in one step: the field's text is taken as the name
    // of a record in the given table.
    return keyNamed(table, text(fields, key));
}

// The local key of the record that `origin` ({"device": identifier, "key": its key there}) names;
// 0 when this device does not have it. Looks up only: an unknown device gets no DeviceInfo row.
int keyOfOrigin(ReplicatedTable table, const fnd::Value& origin) {
    // A local key differs from device to device, while the origin pair stays the same: the record
    // made as key 7 on device "A" may be key 12 here, and {"device": "A", "key": 7} then answers
    // 12. The inner join gives no row for a device without a DeviceInfo entry.
    return std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT t.key FROM %@ t JOIN DeviceInfo d ON d.key = t.deviceIdKey "
                                                  "WHERE d.deviceId = %@ AND t.deviceKey = %d;",
                                                  fnd::SqlFragment(WriteRules::tableName(table)),
                                                  origin["device"].asString(), static_cast<int>(origin["key"].asInt())),
                                         "Couldn't find the record")
            .c_str());
}

// The origin pair of a local row, as the record look-ups take it.
std::pair<int, int> originOf(ReplicatedTable table, int key) {
    // The way back from keyOfOrigin(). For local key 12 that came from device "A" as its key 7,
    // this gives the DeviceInfo key of "A" and 7. The first number is a local key, not the device
    // identifier.
    return {DbSync::getDeviceIdKey(WriteRules::deviceIdForKey(table, key)), WriteRules::deviceKeyForKey(table, key)};
}

// Fetches a whole record from a local key by way of its origin pair, because the write classes'
// look-ups take that pair. `lookup` is such a function, called with the device's key first and the
// record's key there second.
template <class Record, class Lookup>
std::optional<Record> recordOf(ReplicatedTable table, int key, Lookup lookup) {
    // 0 is what the key look-ups give for "not found". Stopping here spares the origin queries and
    // lets callers pass such a key straight on, as the split expense's update does with its part
    // key.
    if (key == 0) return std::nullopt;
    const auto [deviceIdKey, deviceKey] = originOf(table, key);
    return lookup(deviceIdKey, deviceKey);
}

// A record that its write class takes by key alone.
template <class Record>
Record keyOnly(int key) {
    // The other fields keep their defaults and say nothing about the stored row. Use this only for
    // entries that need no more than the key of the record passed, here those of recurring bills
    // and recurring expenses.
    Record record;
    record.key = key;
    return record;
}

// A bill's payee: the payee "payee" for type 0, else the account "account" it is paid into.
int billPayee(int type, const fnd::Value& fields) {
    // The key alone does not tell which table it belongs to, so the same type must be passed on to
    // the write class beside it. Key 5 with type 0 is a payee, with any other type an account.
    return type == 0 ? keyNamed(ReplicatedTable::Payee, fields, "payee")
                     : keyNamed(ReplicatedTable::Account, fields, "account");
}

// The category of a subcategory.
int categoryNameOf(int subCatKey) {
    // Answers the category's key, not its name. Expense commands name only the subcategory, while
    // ExpenseSync takes both keys, so the category is derived here and cannot disagree with the
    // subcategory.
    return std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey),
                                         "Couldn't find the category")
            .c_str());
}

// The lines of a split expense: each names its "subcategory" and gives its "amount".
std::vector<CategorySplit> splitLines(const fnd::Value& fields) {
    std::vector<CategorySplit> lines;
    // When "lines" is not a list the result is empty, and the split is still handed to
    // ExpenseSync, which decides what becomes of it.
    if (const auto* list = fields["lines"].list())
        for (const fnd::Value& line : *list) {
            // Each line has its own currency and foreign amount, read from the line and not from
            // the command's outer fields. A line with only "amount" "12.00" gets the home currency
            // and "12.00" for both amounts.
            CategorySplit split;
            split.subCatKey = keyNamed(ReplicatedTable::SubCategory, line, "subcategory");
            split.catKey = categoryNameOf(split.subCatKey);
            split.nativeAmount = text(line, "amount");
            split.currency = currency(line);
            split.currencyAmount = currencyAmount(line);
            lines.push_back(split);
        }
    return lines;
}

std::optional<Expense> expenseOf(int key) {
    // Shared by the plain and the split kind, as masters, parts and undivided expenses are all
    // rows of the Expense table.
    return recordOf<Expense>(ReplicatedTable::Expense, key, &ExpenseSync::getExpenseWithDeviceIdKey);
}

// Deletes an expense; a master goes with its parts.
bool removeExpense(int key) {
    const auto expense = expenseOf(key);
    // A key without a record answers false before deleteExpense is reached; otherwise its number
    // counts as success when it is not 0.
    return expense && ExpenseSync::deleteExpense(*expense) != 0;
}

// Changes a stored expense row to the fields' date, amount, notes, account and payee, in the
// fields' "subcategory" or, without one, its own.
bool changeExpense(const Expense& expense, const fnd::Value& f) {
    // keyNamed() answers 0 both for an empty field and for a name that is not found, so in either
    // case the expense keeps the subcategory it has.
    const int named = keyNamed(ReplicatedTable::SubCategory, f, "subcategory");
    const int sub = named != 0 ? named : expense.subCatKey;
    // Passing the stored expense makes this a change, where the "expense" kind's add passes null.
    // The number of periods stays as stored. Date, amount, notes, account and payee have no such
    // fallback, so the fields must repeat whatever is to be kept.
    return ExpenseSync::addUpdateExpense(
               &expense, nullptr, false, text(f, "date"), categoryNameOf(sub), sub, number(f, "amount"),
               expense.periods, text(f, "notes"), keyNamed(ReplicatedTable::Account, f, "from"),
               keyNamed(ReplicatedTable::Payee, f, "payee"), currency(f), currencyAmount(f), 0, true) != 0;
}

// One kind of record the driver can write: the local entries of its write class.
struct WriteKind {
    // The text a command gives as "kind". Names must be distinct, since write() takes the first
    // match, but two kinds may share a table, as "expense" and "splitExpense" do.
    const char* name;
    // Where namedRecord() looks for the record of an update or delete. It must be the table the
    // write class stores into, or a key found there would belong to another record.
    ReplicatedTable table;
    std::function<int(const fnd::Value& fields)> add;  // the new key, 0 when it failed
    std::function<bool(int key, const fnd::Value& fields)> update;
    std::function<bool(int key)> remove;
};

// The kinds whose records are replicated as they are written, in the order they depend on each
// other.
const std::vector<WriteKind>& writeKinds() {
    using T = ReplicatedTable;
    // Built at the first call and kept, so the reference handed out stays valid. A new kind needs
    // only an entry here for write(); to be marked in a register it needs a case in
    // markedMovement() as well.
    static const std::vector<WriteKind> kinds = {
        {"payee", T::Payee,
         [](const fnd::Value& f) {
             return PayeeSync::addPayee(text(f, "name"), text(f, "accountNumber"), text(f, "phoneNumber"),
                                        text(f, "webURL"), text(f, "notes"));
         },
         [](int key, const fnd::Value& f) {
             // The stored record is looked up first, since the write class takes the record being
             // changed. If there is none, the && stops and the answer is false, which write()
             // reports as a failure. The kinds below follow the same pattern, except where a
             // record is passed by key alone.
             const auto payee = recordOf<Payee>(T::Payee, key, &PayeeSync::getPayeeWithDeviceIdKey);
             return payee && PayeeSync::updatePayee(*payee, text(f, "name"), text(f, "accountNumber"),
                                                    text(f, "phoneNumber"), text(f, "webURL"), text(f, "notes"));
         },
         [](int key) {
             const auto payee = recordOf<Payee>(T::Payee, key, &PayeeSync::getPayeeWithDeviceIdKey);
             return payee && PayeeSync::deletePayee(*payee);
         }},
        {"category", T::Category,
         [](const fnd::Value& f) { return CategorySync::addCategory(text(f, "name"), text(f, "icon")); },
         [](int key, const fnd::Value& f) {
             const auto category = recordOf<Category>(T::Category, key, &CategorySync::getCategoryWithDeviceIdKey);
             return category && CategorySync::updateCategory(*category, text(f, "name"), text(f, "icon"));
         },
         [](int key) {
             const auto category = recordOf<Category>(T::Category, key, &CategorySync::getCategoryWithDeviceIdKey);
             return category && CategorySync::deleteCategory(*category);
         }},
        {"subcategory", T::SubCategory,
         [](const fnd::Value& f) {
             const int category = keyNamed(T::Category, f, "category");
             // Without its category the subcategory is not added, and 0 tells write() that the add
             // failed. Elsewhere in this table an account or payee name that is not found is
             // passed on as key 0.
             return category ? SubCategorySync::addSubCategory(category, text(f, "name"), text(f, "icon")) : 0;
         },
         [](int key, const fnd::Value& f) {
             const auto sub =
                 recordOf<SubCategory>(T::SubCategory, key, &SubCategorySync::getSubCategoryWithDeviceIdKey);
             return sub && SubCategorySync::updateSubCategory(*sub, text(f, "name"), text(f, "icon"));
         },
         [](int key) {
             const auto sub =
                 recordOf<SubCategory>(T::SubCategory, key, &SubCategorySync::getSubCategoryWithDeviceIdKey);
             return sub && SubCategorySync::deleteSubCategory(*sub);
         }},
        // An expense in the subcategory "subcategory", paid from the account "from" to the payee
        // "payee", divided over "periods" months when that is 2 or more.
        {"expense", T::Expense,
         [](const fnd::Value& f) {
             const int sub = keyNamed(T::SubCategory, f, "subcategory");
             // Empty, zero or negative text becomes 1, an expense that is not divided: "" reads as
             // 0 and is raised to 1, while "3" stays 3.
             const int periods = std::max(1, integer(f, "periods"));
             return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, text(f, "date"), categoryNameOf(sub), sub,
                                                  number(f, "amount"), periods, text(f, "notes"),
                                                  keyNamed(T::Account, f, "from"), keyNamed(T::Payee, f, "payee"),
                                                  currency(f), currencyAmount(f), 0, true);
         },
         [](int key, const fnd::Value& f) {
             const auto expense = expenseOf(key);
             return expense && changeExpense(*expense, f);
         },
         &removeExpense},
        // An expense split over "lines"; a change changes its first line (the part of the first
        // category) to the fields' amount and notes.
        {"splitExpense", T::Expense,
         [](const fnd::Value& f) {
             return ExpenseSync::addSplitExpense(splitLines(f), nullptr, false, text(f, "date"), text(f, "notes"),
                                                 keyNamed(T::Account, f, "from"), keyNamed(T::Payee, f, "payee"));
         },
         [](int key, const fnd::Value& f) {
             // The command names the master, but the amount and notes to change are on a part.
             // Parts carry the master's key in masterKey, and the lowest key among them is the
             // line stored first.
             const int firstPart = std::atoi(
                 Utilities::getSingleValueFromSql(fnd::sql("SELECT min(key) FROM Expense WHERE masterKey = %d;", key),
                                                  "Couldn't find the split's parts")
                     .c_str());
             const auto part = expenseOf(firstPart);
             return part && changeExpense(*part, f);
         },
         &removeExpense},
        {"account", T::Account,
         [](const fnd::Value& f) {
             // "include" counts as true when the fields leave it out, here and in the update. An
             // update of an account stored with false must therefore repeat the false.
             return AccountSync::addAccount(text(f, "name"), text(f, "type"), text(f, "icon"), currency(f),
                                            number(f, "amount"), text(f, "date"), f["include"].asBool(true));
         },
         [](int key, const fnd::Value& f) {
             const auto account = recordOf<BVAccount>(T::Account, key, &AccountSync::getAccountWithDeviceIdKey);
             // The currency is given only when the account is added. An update does not pass one
             // on, so a "currency" in its fields has no effect.
             return account &&
                    AccountSync::updateAccount(*account, text(f, "name"), text(f, "type"), text(f, "icon"),
                                               number(f, "amount"), text(f, "date"), f["include"].asBool(true));
         },
         [](int key) {
             const auto account = recordOf<BVAccount>(T::Account, key, &AccountSync::getAccountWithDeviceIdKey);
             return account && AccountSync::deleteAccount(*account);
         }},
        {"income", T::Income,
         [](const fnd::Value& f) {
             // The amount goes on as the text it came as, without passing through a double as the
             // amounts of expenses and bills do.
             return IncomeSync::addIncome(text(f, "name"), text(f, "date"), text(f, "amount"), currency(f),
                                          currencyAmount(f), 0, text(f, "notes"), keyNamed(T::Account, f, "account"),
                                          true);
         },
         [](int key, const fnd::Value& f) {
             const auto income = recordOf<Income>(T::Income, key, &IncomeSync::getIncomeWithDeviceIdKey);
             return income &&
                    IncomeSync::updateIncome(*income, text(f, "name"), text(f, "date"), text(f, "amount"), currency(f),
                                             currencyAmount(f), text(f, "notes"), keyNamed(T::Account, f, "account"));
         },
         [](int key) {
             const auto income = recordOf<Income>(T::Income, key, &IncomeSync::getIncomeWithDeviceIdKey);
             return income && IncomeSync::deleteIncome(*income);
         }},
        {"transfer", T::Transfer,
         [](const fnd::Value& f) {
             // Both accounts are resolved by name, so where two accounts share a name the one with
             // the lower key is meant.
             return TransferSync::addTransfer(text(f, "date"), keyNamed(T::Account, f, "from"),
                                              keyNamed(T::Account, f, "to"), text(f, "amount"), currency(f),
                                              currencyAmount(f), 0, text(f, "notes"), nullptr, true);
         },
         [](int key, const fnd::Value& f) {
             const auto transfer = recordOf<Transfer>(T::Transfer, key, &TransferSync::getTransferWithDeviceIdKey);
             return transfer &&
                    TransferSync::updateTransfer(*transfer, text(f, "date"), keyNamed(T::Account, f, "from"),
                                                 keyNamed(T::Account, f, "to"), text(f, "amount"), currency(f),
                                                 currencyAmount(f), text(f, "notes"));
         },
         [](int key) {
             const auto transfer = recordOf<Transfer>(T::Transfer, key, &TransferSync::getTransferWithDeviceIdKey);
             return transfer && TransferSync::deleteTransfer(*transfer);
         }},
        // A bill is paid to the payee "payee" (type 0) or into the account "account" (type 1).
        {"bill", T::Bill,
         [](const fnd::Value& f) {
             const int type = integer(f, "type");
             // Category and subcategory are named separately here, unlike for an expense, where
             // the category follows from the subcategory. The command has to name a pair that
             // belongs together.
             return BillSync::addBill(billPayee(type, f), number(f, "amount"), currency(f), currencyAmount(f), 0,
                                      text(f, "date"), type, keyNamed(T::Category, f, "category"),
                                      keyNamed(T::SubCategory, f, "subcategory"), keyNamed(T::Account, f, "from"),
                                      text(f, "notes"), true);
         },
         [](int key, const fnd::Value& f) {
             // The type is read afresh from the fields and not from the stored bill. An update of
             // a bill paid into an account must repeat type 1, or it is taken as type 0 and its
             // "payee" field is used.
             const int type = integer(f, "type");
             const auto bill = recordOf<Bill>(T::Bill, key, &BillSync::getBillWithDeviceIdKey);
             return bill &&
                    BillSync::updateBill(*bill, billPayee(type, f), number(f, "amount"), currency(f), currencyAmount(f),
                                         text(f, "date"), type, keyNamed(T::Category, f, "category"),
                                         keyNamed(T::SubCategory, f, "subcategory"), keyNamed(T::Account, f, "from"),
                                         text(f, "notes"));
         },
         [](int key) {
             const auto bill = recordOf<Bill>(T::Bill, key, &BillSync::getBillWithDeviceIdKey);
             return bill && BillSync::deleteBill(*bill);
         }},
        // The recurring definitions: "frequency" is a RecurringSchedule code, "next" the next date.
        {"recurringIncome", T::RecurringIncome,
         [](const fnd::Value& f) {
             return RecurringIncomeSync::addRecurringIncome(
                 text(f, "name"), text(f, "amount"), currency(f), currencyAmount(f), text(f, "next"), text(f, "end"),
                 false, integer(f, "frequency"), text(f, "notes"), keyNamed(T::Account, f, "account"));
         },
         [](int key, const fnd::Value& f) {
             const auto income = recordOf<RecurringIncome>(T::RecurringIncome, key,
                                                           &RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey);
             return income && RecurringIncomeSync::updateRecurringIncome(
                                  *income, text(f, "name"), text(f, "amount"), currency(f), currencyAmount(f),
                                  text(f, "next"), text(f, "end"), false, integer(f, "frequency"), text(f, "notes"),
                                  keyNamed(T::Account, f, "account"), true);
         },
         [](int key) {
             const auto income = recordOf<RecurringIncome>(T::RecurringIncome, key,
                                                           &RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey);
             return income && RecurringIncomeSync::deleteRecurringIncome(*income);
         }},
        {"recurringTransfer", T::RecurringTransfer,
         [](const fnd::Value& f) {
             return RecurringTransferSync::addRecurringTransfer(
                 text(f, "name"), keyNamed(T::Account, f, "from"), keyNamed(T::Account, f, "to"), text(f, "amount"),
                 currency(f), currencyAmount(f), integer(f, "frequency"), text(f, "next"), text(f, "end"), false);
         },
         [](int key, const fnd::Value& f) {
             const auto transfer = recordOf<RecurringTransfer>(
                 T::RecurringTransfer, key, &RecurringTransferSync::getRecurringTransferWithDeviceIdKey);
             return transfer && RecurringTransferSync::updateRecurringTransfer(
                                    *transfer, text(f, "name"), keyNamed(T::Account, f, "from"),
                                    keyNamed(T::Account, f, "to"), text(f, "amount"), currency(f), currencyAmount(f),
                                    integer(f, "frequency"), text(f, "next"), text(f, "end"), false, 0, true);
         },
         [](int key) {
             const auto transfer = recordOf<RecurringTransfer>(
                 T::RecurringTransfer, key, &RecurringTransferSync::getRecurringTransferWithDeviceIdKey);
             return transfer && RecurringTransferSync::deleteRecurringTransfer(*transfer);
         }},
        {"recurringBill", T::RecurringBill,
         [](const fnd::Value& f) {
             const int type = integer(f, "type");
             return RecurringBillSync::addRecurringBill(
                 billPayee(type, f), text(f, "amount"), currency(f), currencyAmount(f), text(f, "next"), text(f, "end"),
                 false, type, integer(f, "frequency"), keyNamed(T::Category, f, "category"),
                 keyNamed(T::SubCategory, f, "subcategory"), keyNamed(T::Account, f, "from"), text(f, "notes"));
         },
         [](int key, const fnd::Value& f) {
             const int type = integer(f, "type");
             // The row is not read first: the record holds nothing but the key, and whether the
             // update succeeded is what the write class answers.
             return RecurringBillSync::updateRecurringBill(
                 keyOnly<RecurringBill>(key), billPayee(type, f), text(f, "amount"), currency(f), currencyAmount(f),
                 text(f, "next"), text(f, "end"), false, type, integer(f, "frequency"), 0,
                 keyNamed(T::Category, f, "category"), keyNamed(T::SubCategory, f, "subcategory"),
                 keyNamed(T::Account, f, "from"), text(f, "notes"), true);
         },
         [](int key) { return RecurringBillSync::deleteRecurringBill(keyOnly<RecurringBill>(key)); }},
        // A recurring expense is paid from the account "from" to the payee "payee".
        {"recurringExpense", T::RecurringExpense,
         [](const fnd::Value& f) {
             // Only the subcategory is handed over, where a recurring bill takes the category too.
             return RecurringExpenseSync::addRecurringExpense(
                 keyNamed(T::SubCategory, f, "subcategory"), text(f, "amount"), currency(f), currencyAmount(f),
                 integer(f, "frequency"), text(f, "next"), text(f, "end"), false, keyNamed(T::Account, f, "from"),
                 keyNamed(T::Payee, f, "payee"));
         },
         [](int key, const fnd::Value& f) {
             return RecurringExpenseSync::updateRecurringExpense(
                 keyOnly<RecurringExpense>(key), keyNamed(T::SubCategory, f, "subcategory"), text(f, "amount"),
                 currency(f), currencyAmount(f), integer(f, "frequency"), text(f, "next"), text(f, "end"), false, 0,
                 keyNamed(T::Account, f, "from"), keyNamed(T::Payee, f, "payee"), true);
         },
         [](int key) { return RecurringExpenseSync::deleteRecurringExpense(keyOnly<RecurringExpense>(key)); }},
    };
    return kinds;
}

// The record a command names: by its origin pair ("origin") or by its name ("name").
int namedRecord(const WriteKind& kind, const fnd::Value& command) {
    // The origin pair wins when a command gives both. It is the surer way, since it means the same
    // record on every device, while a shared name picks the lowest local key. For a rename, this
    // "name" is the current one and the new one stands in "fields".
    if (command["origin"].isDict()) return keyOfOrigin(kind.table, command["origin"]);
    return keyNamed(kind.table, command["name"].asString());
}

// Runs one add, update or delete through the table of kinds. The order matters: the write, then
// reading back what it queued, then the upload. The reply carries the local key and, where it can
// be decoded, the queued operation.
fnd::Value write(const fnd::Value& command) {
    const std::string kind = command["kind"].asString();
    const std::string op = command["op"].asString();
    for (const WriteKind& k : writeKinds()) {
        if (kind != k.name) continue;
        const fnd::Value& fields = command["fields"];
        bool done = false;
        int key = 0;
        if (op == "add") {
            key = k.add(fields);
            done = key != 0;
        } else {
            key = namedRecord(k, command);
            // The record is looked for before the op is examined, so an unknown op on a missing
            // record is answered as "no such" record.
            if (key == 0) return answer(false, "no such " + kind);
            // An op other than "update" or "delete" calls nothing and leaves done false, so it is
            // answered as failed.
            done = op == "update" ? k.update(key, fields) : op == "delete" && k.remove(key);
        }
        if (!done) return answer(false, WriteRules::failureText("the " + op + " failed"));
        fnd::Value reply = answer(true);
        reply["key"] = key;
        // A record just added has its origin here, so the pair is this device's identifier and the
        // new key. Another device can be sent this pair as "origin" to name the same record,
        // whatever local key it has there.
        if (op == "add") reply["origin"] = fnd::ValueDict{{"device", DbSync::getDeviceID()}, {"key", key}};
        // The operation just queued, before an upload can take it from the outbox.
        if (const auto queued = SyncOperation::decode(Utilities::getSingleValueFromSql(
                "SELECT payload FROM SyncUpdate ORDER BY key DESC LIMIT 1;", "Couldn't read the outbox")))
            reply["operation"] = *queued;
        // Failed writes have returned by now, so an upload starts only after a write that
        // succeeded.
        DbSync::fireUpdates();
        return reply;
    }
    return answer(false, "no such kind: " + kind);
}

// The movement a register marks for an entry of that kind: its type, and the entry's table.
std::optional<std::pair<TransType, ReplicatedTable>> markedMovement(const std::string& kind) {
    if (kind == "expense" || kind == "splitExpense") return std::pair{TransType::Expense, ReplicatedTable::Expense};
    if (kind == "income") return std::pair{TransType::Income, ReplicatedTable::Income};
    // A transfer is marked on its TransferOut movement; its other side is not reached through this
    // command.
    if (kind == "transfer") return std::pair{TransType::TransferOut, ReplicatedTable::Transfer};
    return std::nullopt;
}

// Sets or clears the reconciled mark of an entry's movement. The command names the entry by its
// origin pair, and the account is found from the movement itself, so the command does not have to
// name it.
fnd::Value reconcile(const fnd::Value& command) {
    const auto movement = markedMovement(command["kind"].asString());
    if (!movement) return answer(false, "no movement to mark for " + command["kind"].asString());
    const int key = keyOfOrigin(movement->second, command["origin"]);
    // transKey is a key in the entry's own table, so it is unique only together with transType:
    // income 5 and transfer 5 can both have movements.
    const int account = std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT accountKey FROM AccountTrans WHERE transType = %d AND "
                                                  "transKey = %d;",
                                                  movement->first, key),
                                         "Couldn't find the movement")
            .c_str());
    // Both look-ups are checked together. A key of 0 means that this device does not have the
    // entry, an account of 0 that no movement was found for it.
    if (key == 0 || account == 0) return answer(false, "no such movement");
    if (!AccountSync::reconcileTran(account, movement->first, key, command["reconciled"].asBool(), 0))
        return answer(false, WriteRules::failureText("the mark failed"));
    DbSync::fireUpdates();
    return answer(true);
}

// Each account's current balance as the account screens show it, to the cent, by the account's
// origin pair ("<device identifier>/<key there>").
fnd::Value balances() {
    // Starts as an empty dictionary, so that a ledger without accounts answers with an empty set
    // of balances.
    fnd::Value byOrigin = fnd::ValueDict{};
    // The origin pair is used as the name because local keys differ between devices, and so
    // replies from two devices can be compared. The left join keeps an account without a
    // DeviceInfo row, and ifnull is needed since joining NULL with || gives NULL: such an account
    // appears as "/7".
    fnd::SqlStatement rows(Utilities::theDateBase(),
                           "SELECT a.key, ifnull(d.deviceId, '') || '/' || a.deviceKey FROM Account a "
                           "LEFT JOIN DeviceInfo d ON d.key = a.deviceIdKey;");
    // Balances are given as text with two decimals, 12.5 as "12.50".
    while (rows.step())
        byOrigin[rows.columnText(1)] = fnd::format("%.2f", AccountBalanceCache::getCurrentBalance(rows.columnInt(0)));
    // If reading breaks off, ok is false but the balances gathered until then are still in the
    // reply.
    fnd::Value reply = answer(!rows.failed(), "Couldn't read the accounts");
    reply["balances"] = std::move(byOrigin);
    return reply;
}

fnd::DateFormatter localDateTimes() {
    // This locale keeps the pattern fixed whatever the region settings of the device. clock() and
    // setClock() share the formatter, so the time in a reply can be sent back as "at".
    fnd::DateFormatter f("en_US_POSIX");
    f.setPattern("yyyy-MM-dd HH:mm:ss");
    return f;
}

fnd::Value clock(const fnd::Value& command) {
    // Without "at" the command only reads the clock. With text that cannot be parsed, it answers
    // the error and the clock stays as it was.
    if (command.contains("at") && !SyncDriver::setClock(command["at"].asString()))
        return answer(false, "not a local time yyyy-MM-dd HH:mm:ss: " + command["at"].asString());
    fnd::Value reply = answer(true);
    // Read after the clock was set, so the reply confirms the new time.
    reply["now"] = localDateTimes().string(fnd::Date{fnd::Clock::now()});
    return reply;
}

// The status text is passed on only for a failure; on success the reply holds just "ok".
fnd::Value outcome(const GroupMembership::Outcome& o) { return answer(o.success, o.status); }

// Queues "operation" as it stands, unchecked, as a peer of another version or a hostile one would
// send it, and starts an upload.
fnd::Value queueRaw(const fnd::Value& command) {
    // The operation's form is all that is looked at: it has to be a dictionary, and its contents
    // go to the outbox as they are.
    if (!command["operation"].isDict()) return answer(false, "no operation");
    if (!SyncOutbox::queueUpdate(command["operation"], "Any")) return answer(false, "Couldn't queue the operation");
    DbSync::fireUpdates();
    return answer(true);
}

fnd::Value status() {
    // "ok" says only that the status was read. Whether the device is in a group, has refused
    // operations or has a ready ledger is told by the fields below.
    fnd::Value reply = answer(true);
    reply["inAGroup"] = SyncServer::isInAGroup();
    reply["running"] = DbSync::isRunning();
    // A poll is armed: the sync checks' version check was answered, or a ring asked for a poll.
    const fnd::TimerRef poll = DbSync::pollTimer();
    reply["polling"] = poll && poll->isValid();
    reply["deviceId"] = DbSync::getDeviceID();
    // Operations still waiting in the outbox; 0 means that it is empty.
    reply["outbox"] = std::atoi(Utilities::getSingleValueFromSql("SELECT count(*) FROM SyncUpdate;", "").c_str());
    reply["refused"] = SyncStatus::unappliedLine().value_or("");
    reply["lastUpdateSeq"] =
        std::atoi(Utilities::getSingleValueFromSql("SELECT lastUpdateSeq FROM SyncInfo;", "").c_str());
    // A new ledger says its version a second after it is made (once its data steps have run); a
    // refused one is never ready.
    const auto version = fnd::PropertyList::read(fnd::Files::documentsPath("version.plist"));
    // The order of the tests matters: the version file may not be there, and it must be known to
    // exist before its value is read. Any version other than the current schema's counts as not
    // ready.
    reply["ledgerReady"] =
        db::ledgerProblem().empty() && version && (*version)["CurDBVersion"].asInt() == db::kSchemaVersion;
    return reply;
}

}  // namespace

fnd::Value SyncDriver::perform(const fnd::Value& command) {
    const std::string what = command["do"].asString();
    // Reads from the command itself. Only write() takes its values from the nested "fields".
    const auto field = [&](const char* key) { return command[key].asString(); };
    if (what == "createGroup")
        return outcome(
            GroupMembership::createGroup(field("group"), field("password"), field("email"), field("device")));
    if (what == "joinGroup")
        return outcome(GroupMembership::joinGroup(field("group"), field("password"), field("device")));
    // For this and the next two commands, "ok" means that the call was made. What came of it is
    // not in the reply and has to be read with "status" or "balances".
    if (what == "sendState") {
        SyncServer::sendState();
        return answer(true);
    }
    if (what == "receiveState") {
        SyncServer::receiveState();
        return answer(true);
    }
    if (what == "syncNow") {
        DbSync::syncNow();
        return answer(true);
    }
    if (what == "status") return status();
    if (what == "queueRaw") return queueRaw(command);
    if (what == "write") return write(command);
    if (what == "reconcile") return reconcile(command);
    if (what == "balances") return balances();
    if (what == "clock") return clock(command);
    return answer(false, "unknown command: " + what);
}

bool SyncDriver::setClock(const std::string& localDateTime) {
    // The text is parsed before the clock is touched, so false means that the clock is unchanged.
    const auto at = localDateTimes().date(localDateTime);
    if (!at) return false;
    fnd::Clock::setRunningFrom(at->secondsSince1970);
    return true;
}

std::string SyncDriver::performLine(const std::string& line) {
    const auto command = fnd::Value::fromJson(line);
    // Valid JSON that is not an object, such as a number or a list, is refused like broken text,
    // so perform() is given only dictionaries from here. The caller gets a JSON reply in either
    // case.
    if (!command || !command->isDict()) return answer(false, "not a JSON object").toJson();
    return perform(*command).toJson();
}
