/*
 * Gives the records an operation touches names in plain text, so that operations can be compared
 * by comparing strings. ChangeSubjects::of looks the operation up in kRules and fills in its kind,
 * the origins under its own table and, for changes, the records and reconciled marks it sets;
 * ChangeSubjects::references collects the other records it points to. Names are put together by
 * record, joined and markOf, and must be built the same way everywhere: two spellings of one
 * record would count as two records.
 */
#include "Classes/ledger/sync/ChangeSubjects.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/sync/SyncPayload.h"

namespace {

using SubjectKind = ChangeSubjects::Kind;

// Text is taken as it is and an integer as its decimal digits, so "3" and 3 give the same name
// part. Anything else, a missing field included, gives an empty part.
std::string fieldText(const fnd::Value& value) {
    if (const std::string* s = value.string()) return *s;
    if (const auto n = SyncPayload::toInteger(value)) return std::to_string(*n);
    return {};
}

// Empty when either field cannot be used; callers test for that before they build a longer name on
// it.
std::string recordIn(const ReceivedOperation& op, const char* table, std::string_view idField,
                     std::string_view keyField) {
    return ChangeSubjects::record(table, op[idField], op[keyField]);
}

// Parts are joined with colons and not escaped: "Budget" with "SubCategory:A1:7" gives
// "Budget:SubCategory:A1:7". setsBudgets relies on the head being the text before the first colon.
std::string joined(std::string_view head, std::initializer_list<std::string> parts) {
    std::string name(head);
    for (const std::string& part : parts) name.append(":").append(part);
    return name;
}

// The movements an entry of the table makes on its accounts.
std::vector<TransType> movementsOf(std::string_view table) {
    if (table == "Expense") return {TransType::Expense};
    if (table == "Income") return {TransType::Income};
    // A transfer moves two accounts, so a change to one concerns two marks, one for each side.
    if (table == "Transfer") return {TransType::TransferOut, TransType::TransferIn};
    if (table == "Account") return {TransType::SetBalance};
    // Entries of the other tables move no account here, so changing them touches no marks.
    return {};
}

// The entry whose movement a reconciled mark belongs to.
std::string markedEntry(const ReceivedOperation& op, int type) {
    // The number comes from the payload and may match no enumerator; no case is then taken and the
    // empty name at the end is returned.
    switch (static_cast<TransType>(type)) {
        case TransType::Expense:
            return recordIn(op, "Expense", "expenseDeviceId", "expenseDeviceKey");
        case TransType::Income:
            return recordIn(op, "Income", "incomeDeviceId", "incomeDeviceKey");
        case TransType::TransferOut:
        case TransType::TransferIn:
            return recordIn(op, "Transfer", "transferDeviceId", "transferDeviceKey");
        case TransType::OldTransferOut:
        case TransType::OldTransferIn: {
            // A movement carried over from the old account log, known by its accounts and its day.
            const std::string other = recordIn(op, "Account", "oldTransferDeviceId", "oldTransferDeviceKey");
            const std::string own = recordIn(op, "Account", "deviceId", "deviceKey");
            // Both accounts are needed. The name starts with the operation's own account, then the
            // other one and the day, as in "Account:A1:3:Account:B2:5:2024-03-01".
            return other.empty() || own.empty() ? std::string() : joined(own, {other, fieldText(op["tranDate"])});
        }
        case TransType::SetBalance:
            return recordIn(op, "Account", "deviceId", "deviceKey");
    }
    return {};
}

// The subcategory a budget operation names: its budgets are records of their own.
std::string budgetOf(const ReceivedOperation& op, std::string_view what, std::initializer_list<const char*> fields) {
    const std::string sub = recordIn(op, "SubCategory", "subcategoryDeviceId", "subcategoryDeviceKey");
    // Without a usable subcategory there is no name at all, rather than one that budgets of
    // different subcategories would share.
    if (sub.empty()) return {};
    std::string name = joined(what, {sub});
    // The order of the fields is part of the name: year before month gives
    // "BudgetOverride:SubCategory:A1:7:2024:3".
    for (const char* field : fields) name.append(":").append(fieldText(op[field]));
    return name;
}

using Special = std::string (*)(const ReceivedOperation&);

// A recurring definition's update: the definition, unless it is its owner's generation moving the
// schedule on, which every device applies whatever came before or after it.
std::string editedDefinition(const ReceivedOperation& op) {
    // The empty name makes ChangeSubjects::of return no records for such an update, though its
    // origin is still listed.
    if (!op[ChangeSubjects::kPassedDateField].isNull()) return {};
    // The table is the operation's name without its first six letters: "UpdateRecurringBill" gives
    // "RecurringBill". Use this function only in rules whose operation is "Update" followed by the
    // table's name.
    const std::string table = op["Operation"].asString().substr(std::string_view("Update").size());
    return recordIn(op, table.c_str(), "deviceId", "deviceKey");
}

// One operation's entry in kRules. The table and key field give the origins for every kind,
// whereas subject is only called for a Change. A subject replaces the default record and also
// leaves out the marks.
struct Rule {
    std::string_view operation;
    SubjectKind kind;
    const char* table;     // the table of the record it adds, changes or deletes; nullptr: none
    const char* keyField;  // the field of that record's origin key (a list for expenses added)
    Special subject;       // what it changes, where that is not simply its record
};

// The usual name of the key field; expense operations have names of their own for it.
constexpr const char* kKey = "deviceKey";

// Searched from the top by exact name, so each operation belongs here once; one that is not listed
// gets an empty result. The size is written out: a row too many does not compile, but a row too
// few would leave an entry with an empty name, so change the number together with the rows.
const std::array<Rule, 45> kRules = {{
    {"AddExpense", SubjectKind::Addition, "Expense", "expenseDeviceKeys", nullptr},
    {"UpdateExpense", SubjectKind::Change, "Expense", "expenseDeviceKey", nullptr},
    {"DeleteExpense", SubjectKind::Removal, "Expense", "expenseDeviceKey", nullptr},
    {"AddSplitExpense", SubjectKind::Addition, "Expense", "expenseDeviceKeys", nullptr},
    {"AddIncome", SubjectKind::Addition, "Income", kKey, nullptr},
    {"UpdateIncome", SubjectKind::Change, "Income", kKey, nullptr},
    {"DeleteIncome", SubjectKind::Removal, "Income", kKey, nullptr},
    {"AddBill", SubjectKind::Addition, "Bill", kKey, nullptr},
    {"UpdateBill", SubjectKind::Change, "Bill", kKey, nullptr},
    {"DeleteBill", SubjectKind::Removal, "Bill", kKey, nullptr},
    {"AddPayee", SubjectKind::Addition, "Payee", kKey, nullptr},
    {"UpdatePayee", SubjectKind::Change, "Payee", kKey, nullptr},
    {"DeletePayee", SubjectKind::Removal, "Payee", kKey, nullptr},
    {"AddAccount", SubjectKind::Addition, "Account", kKey, nullptr},
    {"UpdateAccount", SubjectKind::Change, "Account", kKey, nullptr},
    {"DeleteAccount", SubjectKind::Removal, "Account", kKey, nullptr},
    {"AddCategory", SubjectKind::Addition, "Category", kKey, nullptr},
    {"UpdateCategory", SubjectKind::Change, "Category", kKey, nullptr},
    {"DeleteCategory", SubjectKind::Removal, "Category", kKey, nullptr},
    {"AddSubCategory", SubjectKind::Addition, "SubCategory", kKey, nullptr},
    {"UpdateSubCategory", SubjectKind::Change, "SubCategory", kKey, nullptr},
    {"DeleteSubCategory", SubjectKind::Removal, "SubCategory", kKey, nullptr},
    {"SetBudget", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) {
         // This form names the subcategory in deviceId and deviceKey, SetBudget2 in
         // subcategoryDeviceId and subcategoryDeviceKey. Both end in the same name, such as
         // "Budget:SubCategory:A1:7", and so count as setting the same record.
         const std::string sub = recordIn(op, "SubCategory", "deviceId", "deviceKey");
         return sub.empty() ? sub : joined("Budget", {sub});
     }},
    {"SetBudget2", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) { return budgetOf(op, "Budget", {}); }},
    {"AddRecurringExpense", SubjectKind::Addition, "RecurringExpense", kKey, nullptr},
    {"UpdateRecurringExpense", SubjectKind::Change, "RecurringExpense", kKey, editedDefinition},
    {"DeleteRecurringExpense", SubjectKind::Removal, "RecurringExpense", kKey, nullptr},
    {"AddRecurringIncome", SubjectKind::Addition, "RecurringIncome", kKey, nullptr},
    {"UpdateRecurringIncome", SubjectKind::Change, "RecurringIncome", kKey, editedDefinition},
    {"DeleteRecurringIncome", SubjectKind::Removal, "RecurringIncome", kKey, nullptr},
    {"AddRecurringTransfer", SubjectKind::Addition, "RecurringTransfer", kKey, nullptr},
    {"UpdateRecurringTransfer", SubjectKind::Change, "RecurringTransfer", kKey, editedDefinition},
    {"DeleteRecurringTransfer", SubjectKind::Removal, "RecurringTransfer", kKey, nullptr},
    // An old-style transfer moves money between accounts as new movements.
    {"PerformTransfer", SubjectKind::Addition, nullptr, nullptr, nullptr},
    {"PerformBudgetOverride", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) {
         return budgetOf(op, "BudgetOverride", {"year", "month"});
     }},
    {"PerformSetOneBudget", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation&) { return std::string("OneBudget"); }},
    {"AddRecurringBill", SubjectKind::Addition, "RecurringBill", kKey, nullptr},
    {"UpdateRecurringBill", SubjectKind::Change, "RecurringBill", kKey, editedDefinition},
    {"DeleteRecurringBill", SubjectKind::Removal, "RecurringBill", kKey, nullptr},
    {"AddTransfer", SubjectKind::Addition, "Transfer", kKey, nullptr},
    {"UpdateTransfer", SubjectKind::Change, "Transfer", kKey, nullptr},
    {"DeleteTransfer", SubjectKind::Removal, "Transfer", kKey, nullptr},
    {"ReconcileTran", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) {
         // The type is needed twice: to choose the entry and to end the mark's name. Without it
         // the entry stays empty, so *type is never read from an empty optional.
         const auto type = SyncPayload::toInteger(op["tranType"]);
         const std::string entry = type ? markedEntry(op, *type) : std::string();
         // Built with markOf as the marks of a changed entry are in ChangeSubjects::of, so a
         // reconciled mark and an edit of the same expense yield the same text.
         return entry.empty() ? entry : ChangeSubjects::markOf(entry, *type);
     }},
    // A budget period is set whole, by its subcategory and start.
    {"AddBudgetHistory", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) { return budgetOf(op, "BudgetHistory", {"startDate"}); }},
    {"PerformBudgetFuture", SubjectKind::Change, nullptr, nullptr,
     [](const ReceivedOperation& op) {
         // Start and end are both in the name, matching the look-up in
         // BudgetSync::setBudgetFutureInternal: another end date is another record.
         return budgetOf(op, "BudgetFuture", {"startDate", "endDate"});
     }},
}};

// The origins an operation adds, changes or deletes under its own table.
std::vector<std::string> ownOrigins(const ReceivedOperation& op, const Rule& rule) {
    std::vector<std::string> origins;
    // Rules without a table, such as those for budgets, have no origins.
    if (!rule.table) return origins;
    const fnd::Value& keys = op[rule.keyField];
    // Expenses added together carry a list of keys under one deviceId: keys 4 and 5 from A1 give
    // "Expense:A1:4" and "Expense:A1:5". A key that gives no name is left out and the rest still
    // count.
    if (const fnd::ValueList* list = keys.list()) {
        for (const fnd::Value& key : *list)
            if (std::string name = ChangeSubjects::record(rule.table, op["deviceId"], key); !name.empty())
                origins.push_back(std::move(name));
    } else if (std::string name = ChangeSubjects::record(rule.table, op["deviceId"], keys); !name.empty()) {
        origins.push_back(std::move(name));
    }
    return origins;
}

// The table a reference "<prefix>DeviceId" names, by its prefix in lower case; nullptr: none.
const char* referencedTable(std::string_view prefix) {
    struct Named {
        std::string_view prefix;
        const char* table;
    };
    // Prefixes are compared whole, so "subcategory" is not taken for "category". Several prefixes
    // may lead to one table; "oldtransfer" names an account, as it does in markedEntry.
    static constexpr std::array<Named, 17> kNamed = {{{"account", "Account"},
                                                      {"fromaccount", "Account"},
                                                      {"toaccount", "Account"},
                                                      {"payaccount", "Account"},
                                                      {"payfrom", "Account"},
                                                      {"oldtransfer", "Account"},
                                                      {"payee", "Payee"},
                                                      {"category", "Category"},
                                                      {"subcategory", "SubCategory"},
                                                      {"bill", "Bill"},
                                                      {"expense", "Expense"},
                                                      {"income", "Income"},
                                                      {"transfer", "Transfer"},
                                                      {"recurringexpense", "RecurringExpense"},
                                                      {"recurringincome", "RecurringIncome"},
                                                      {"recurringtransfer", "RecurringTransfer"},
                                                      {"recurringbill", "RecurringBill"}}};
    for (const Named& named : kNamed)
        if (named.prefix == prefix) return named.table;
    return nullptr;
}

void addReferences(const ReceivedOperation& op, std::vector<std::string>& into) {
    constexpr std::string_view kId = "DeviceId";
    op.forEach([&](std::string_view key, const fnd::Value& value) {
        // The field must have something before "DeviceId". The plain "deviceId" is passed over, so
        // the pair it forms with deviceKey is not reported as a reference.
        if (key.size() <= kId.size() || !key.ends_with(kId)) return;
        const std::string_view prefix = key.substr(0, key.size() - kId.size());
        std::string lower(prefix);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* table = referencedTable(lower);
        if (!table) return;
        // The lower-case copy serves only to find the table. The key is read with the prefix as
        // the operation spells it: "payAccountDeviceId" goes with "payAccountDeviceKey".
        if (std::string name = ChangeSubjects::record(table, value, op[std::string(prefix) + "DeviceKey"]);
            !name.empty())
            into.push_back(std::move(name));
    });
    // Each split item is read as an operation of its own, so references inside the items join the
    // same list.
    if (const fnd::ValueList* items = op["splitItems"].list())
        for (const fnd::Value& item : *items) addReferences(ReceivedOperation(item), into);
}

}  // namespace

ChangeSubjects::Of ChangeSubjects::of(const ReceivedOperation& operation) {
    const std::string* name = operation["Operation"].string();
    if (!name) return {};
    for (const Rule& rule : kRules) {
        if (rule.operation != *name) continue;
        // The origins are worked out for every kind; the two empty members are filled in below,
        // for changes only.
        Of of{rule.kind, {}, {}, ownOrigins(operation, rule)};
        if (rule.kind != SubjectKind::Change) return of;
        if (rule.subject) {
            if (std::string subject = rule.subject(operation); !subject.empty()) of.records.push_back(subject);
            // Returns even when the subject came out empty. Falling through would name the record
            // after all, and undo what editedDefinition leaves out.
            return of;
        }
        if (of.origins.empty()) return of;
        // A rule that gets this far names a single key, so the first origin is the record changed.
        of.records.push_back(of.origins.front());
        // Editing an entry also concerns the reconciled marks on its movements: an UpdateTransfer
        // lists one mark for TransferOut and one for TransferIn, each with its type number beside
        // the name.
        for (TransType type : movementsOf(rule.table))
            of.marks.emplace_back(static_cast<int>(type), markOf(of.origins.front(), static_cast<int>(type)));
        return of;
    }
    return {};
}

// The names come in the order the fields are met, and a record named by two fields appears twice.
std::vector<std::string> ChangeSubjects::references(const ReceivedOperation& operation) {
    std::vector<std::string> found;
    addReferences(operation, found);
    return found;
}

std::string ChangeSubjects::record(const char* table, const fnd::Value& deviceId, const fnd::Value& deviceKey) {
    const std::string* id = deviceId.string();
    const auto key = SyncPayload::toInteger(deviceKey);
    // Without its device a key names a row of the receiver's own: no shared record.
    if (!id || id->empty() || *id == "0" || !key) return {};
    // Device A1 and key 12 in Expense give "Expense:A1:12".
    return joined(table, {*id, std::to_string(*key)});
}

// Looks only at records, which stay empty for additions and removals, so those answer false. A new
// budget name used in kRules has to be added to the list here too.
bool ChangeSubjects::setsBudgets(const Of& of) {
    return std::any_of(of.records.begin(), of.records.end(), [](const std::string& record) {
        // "OneBudget" has no colon; find then answers npos and substr keeps the whole name.
        const std::string_view head = std::string_view(record).substr(0, record.find(':'));
        return head == "Budget" || head == "BudgetOverride" || head == "OneBudget" || head == "BudgetHistory" ||
               head == "BudgetFuture";
    });
}

std::string ChangeSubjects::markOf(const std::string& entry, int transType) {
    // The type at the end keeps the two sides of a transfer apart, since both have the same entry
    // name.
    return joined("Mark", {entry, std::to_string(transType)});
}
