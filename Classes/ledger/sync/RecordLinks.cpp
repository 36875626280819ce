/*
 * Builds the SQL that keeps links between tables whole from one list, kLinks. release and keepsIt
 * read it from the side of the record that is named, before a delete; missing and relink read it
 * from the side of the row that names, to find a link whose record is gone and to replace it. A
 * column added to the list is therefore covered by all four, and one left out is covered by none.
 */
#include "Classes/ledger/sync/RecordLinks.h"

#include <algorithm>
#include <string>

#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"

namespace {

enum class Effect {
    Keeps,     // the record stays while the row names it
    GoesWith,  // the row goes with the record (its delete removes it)
    Unlinks,   // the row keeps no link to the record
};

// The text members are pasted into statements as they stand; only keys are bound. They must
// therefore be constants of the program, never text from a user or a payload.
struct Link {
    ReplicatedTable target;  // the table of the record named
    ReplicatedTable table;   // the table of the row naming it
    const char* column;
    const char* condition;  // further SQL of the program's own on the naming row, "" for none
    Effect effect;
    const char* alsoSet = "";  // further assignments of a row that keeps no link
};

using T = ReplicatedTable;

// Conditions begin with AND because they are appended to a WHERE that already has a term. This
// pair splits the expenses naming a category: a row with isDetailEntry 'Y' keeps the category from
// being deleted, while the others merely lose the link.
const char* const kDetail = " AND isDetailEntry = 'Y'";
const char* const kNoDetail = " AND isDetailEntry <> 'Y'";
// Some columns hold keys of two tables, and billType tells which. A Bill's expenseKey of 8 means
// expense 8 when billType is 0 and transfer 8 when it is 1, so the wrong condition would unlink an
// unrelated bill.
const char* const kToPayee = " AND billType = 0";
const char* const kToAccount = " AND billType = 1";

// Every column of the shared tables that names a record of another, by the record's table. A split
// expense's parts go with it, and the budgets with their subcategory, by their own deletes.
const Link kLinks[] = {
    {T::Category, T::SubCategory, "catKey", "", Effect::Keeps},
    {T::Category, T::Expense, "catKey", kDetail, Effect::Keeps},
    {T::Category, T::Expense, "catKey", kNoDetail, Effect::Unlinks},
    {T::Category, T::Bill, "catKey", "", Effect::Keeps},
    {T::Category, T::RecurringExpense, "catKey", "", Effect::Keeps},
    {T::Category, T::RecurringBill, "catKey", "", Effect::Keeps},
    {T::SubCategory, T::Expense, "subCatKey", kDetail, Effect::Keeps},
    {T::SubCategory, T::Expense, "subCatKey", kNoDetail, Effect::Unlinks},
    {T::SubCategory, T::Bill, "subCatKey", "", Effect::Keeps},
    {T::SubCategory, T::RecurringExpense, "subCatKey", "", Effect::Keeps},
    {T::SubCategory, T::RecurringBill, "subCatKey", "", Effect::Keeps},
    {T::Account, T::Transfer, "fromAccount", "", Effect::GoesWith},
    {T::Account, T::Transfer, "toAccount", "", Effect::GoesWith},
    {T::Account, T::RecurringTransfer, "fromAccount", "", Effect::GoesWith},
    {T::Account, T::RecurringTransfer, "toAccount", "", Effect::GoesWith},
    {T::Account, T::Bill, "payeeKey", kToAccount, Effect::GoesWith},
    {T::Account, T::RecurringBill, "payeeOrAccountKey", kToAccount, Effect::GoesWith},
    {T::Account, T::Expense, "payFrom", "", Effect::Unlinks},
    {T::Account, T::RecurringExpense, "payFrom", "", Effect::Unlinks},
    {T::Account, T::Income, "addIncomeTo", "", Effect::Unlinks},
    {T::Account, T::RecurringIncome, "addIncomeTo", "", Effect::Unlinks},
    {T::Account, T::SubCategory, "payFrom", "", Effect::Unlinks},
    {T::Account, T::Bill, "fromAccountKey", "", Effect::Unlinks},
    {T::Account, T::RecurringBill, "fromAccountKey", "", Effect::Unlinks},
    {T::Payee, T::Bill, "payeeKey", kToPayee, Effect::GoesWith},
    {T::Payee, T::RecurringBill, "payeeOrAccountKey", kToPayee, Effect::GoesWith},
    {T::Payee, T::Expense, "payeeKey", "", Effect::Unlinks},
    {T::Payee, T::RecurringExpense, "payee", "", Effect::Unlinks},
    {T::Payee, T::SubCategory, "payee", "", Effect::Unlinks},
    {T::Bill, T::Expense, "billKey", "", Effect::Unlinks},
    {T::Bill, T::Transfer, "billKey", "", Effect::Unlinks},
    {T::Expense, T::Bill, "expenseKey", kToPayee, Effect::Unlinks, ", paid = 'N'"},
    {T::Transfer, T::Bill, "expenseKey", kToAccount, Effect::Unlinks, ", paid = 'N'"},
    {T::RecurringExpense, T::Expense, "recurringKey", "", Effect::Unlinks},
    {T::RecurringIncome, T::Income, "recurringKey", "", Effect::Unlinks},
    {T::RecurringTransfer, T::Transfer, "recurringKey", "", Effect::Unlinks},
    {T::RecurringBill, T::Bill, "recurringKey", "", Effect::Unlinks},
};

const char* const kMessage = "Couldn't leave what named a removed record without its link";

std::string name(ReplicatedTable table) { return WriteRules::tableName(table); }

// Unlinks every row naming a record of `target` whose key `keys` picks ("= ?1", or "IN (...)" of
// a subquery that binds ?1), and the rows naming the rows that go with those records.
void unlinkNaming(WriteTransaction& tx, ReplicatedTable target, const std::string& keys, int key) {
    // For payee 7, the Bill link calls this again with target Bill and keys "IN (SELECT key FROM
    // Bill WHERE payeeKey = ?1 AND billType = 0)", which sets billKey to 0 in the expenses and
    // transfers naming those bills. The nested text reuses ?1, so one bound key serves each level.
    // The recursion stops there because no table that goes with a record has rows going with it in
    // turn; a cycle of GoesWith links would never end.
    for (const Link& link : kLinks) {
        if (link.target != target) continue;
        const std::string table = name(link.table);
        if (link.effect == Effect::Unlinks)
            tx.execWith("UPDATE " + table + " SET " + link.column + " = 0" + link.alsoSet + " WHERE " + link.column +
                            " " + keys + link.condition + ";",
                        kMessage, key);
        else if (link.effect == Effect::GoesWith)
            unlinkNaming(tx, link.table,
                         "IN (SELECT key FROM " + table + " WHERE " + link.column + " " + keys + link.condition + ")",
                         key);
    }
}

}  // namespace

bool RecordLinks::keepsIt(WriteTransaction& tx, ReplicatedTable table, int key) {
    std::string any;
    // One EXISTS for each link that keeps the record, joined by OR, so a single row in one of
    // those tables is enough. For a table without such links the text stays empty and no query is
    // run.
    for (const Link& link : kLinks)
        if (link.target == table && link.effect == Effect::Keeps)
            any += std::string(any.empty() ? "" : " OR ") + "EXISTS (SELECT 1 FROM " + name(link.table) + " WHERE " +
                   link.column + " = ?1" + link.condition + ")";
    return !any.empty() && tx.queryIntWith("SELECT " + any + ";", "Couldn't read what names a record", key) != 0;
}

void RecordLinks::release(WriteTransaction& tx, ReplicatedTable table, int key) {
    // A key of 0 means no link, so releasing it would match the rows that name nothing: for an
    // expense, bills of type 0 with expenseKey 0 would be set to paid 'N'.
    if (key > 0) unlinkNaming(tx, table, "= ?1", key);
}

std::vector<RecordLinks::Missing> RecordLinks::missing(WriteTransaction& tx, ReplicatedTable table, int key) {
    std::vector<Missing> found;
    for (const Link& link : kLinks) {
        if (link.table != table) continue;
        const std::string naming = name(table);
        const std::string column = naming + "." + link.column;
        // Yields the key the column holds, or 0 when there is nothing to report. If expense 40 has
        // payFrom 9 and no account has key 9, the answer is 9; with payFrom 0 or -1 the row names
        // nothing. The column carries its table's name because the inner SELECT has columns of its
        // own.
        const long long named =
            tx.queryIntWith("SELECT " + column + " FROM " + naming + " WHERE key = ?1 AND " + column +
                                " NOT IN (0, -1) AND NOT EXISTS (SELECT 1 FROM " + name(link.target) +
                                " o WHERE o.key = " + column + ")" + link.condition + ";",
                            "Couldn't read what a row names", key);
        // One row can add several entries, one for each column whose record is gone.
        if (named != 0)
            found.push_back({link.target, static_cast<int>(named), link.effect == Effect::Unlinks,
                             link.effect == Effect::Keeps, link.column});
    }
    return found;
}

void RecordLinks::relink(WriteTransaction& tx, ReplicatedTable table, int key, const Missing& named, int now) {
    // The column is compared as well as the tables because a transfer names an account twice, in
    // fromAccount and toAccount. Converting to std::string compares the text; two const char
    // pointers would compare addresses.
    const Link* link = std::find_if(std::begin(kLinks), std::end(kLinks), [&](const Link& l) {
        return l.table == table && l.target == named.target && std::string(l.column) == named.column;
    });
    // The further assignments belong only to a link that is cut. A bill whose expenseKey becomes 0
    // also becomes unpaid, while one pointed at another expense keeps its paid state.
    const std::string alsoSet = link != std::end(kLinks) && now == 0 ? link->alsoSet : "";
    tx.execWith("UPDATE " + name(table) + " SET " + named.column + " = ?2" + alsoSet + " WHERE key = ?1;", kMessage,
                key, now);
}
