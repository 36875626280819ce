#include "Classes/screens/accounts/AccountRegister.h"

#include <sqlcipher/sqlite3.h>

#include <functional>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Funds in and funds out of an account's rows inside a date range written as SQL.
struct Sums {
    double in = 0, out = 0;
};

Sums sumsBetween(int accountKey, const fnd::SqlFragment& range) {
    fnd::SqlStatement sums(Utilities::theDateBase(),
                           fnd::sql("SELECT sum(CASE WHEN transType in (2, 4, 8) THEN transAmount END), "
                                    "sum(CASE WHEN transType in (1, 3, 7) THEN transAmount END) "
                                    "FROM AccountTrans WHERE accountKey = %d%@;",
                                    accountKey, range));
    if (!sums.step()) {
        if (sums.failed() || !sums.ok()) fnd::logf("Couldn't sum account transactions [%@]", sums.errorText());
        return {};
    }
    return {fnd::numberFromText(sums.columnText(0)), fnd::numberFromText(sums.columnText(1))};
}

// One step of the backward walk: the row gets the balance after it, `running` the balance before it.
void walk(AccountTrans& row, double& running) {
    const int type = static_cast<int>(row.transType);
    if (type == 0) {
        row.newBalance = row.transAmount;
        running = row.transAmount;
        return;
    }
    row.newBalance = running;
    if (AccountRegister::isFundsOut(type)) running += row.transAmount;
    if (AccountRegister::isFundsIn(type)) running -= row.transAmount;
}

fnd::SqlFragment upToToday(bool listFuture) {
    return fnd::SqlFragment(listFuture ? "" : " and transDate <= date('now', 'localtime')");
}

// Hands the first row of a look-up by one key to `use`; false when there is none or the look-up failed
// (logged). Every row of a page runs the same few look-ups, so their statements are kept prepared.
bool withFirstRow(const char* sql, int key, const std::function<void(const fnd::SqlStatement&)>& use) {
    WriteStatement row(sql, key);
    if (row.step()) {
        use(*row.operator->());
        return true;
    }
    if (row.failed()) fnd::logf("Couldn't look up a register row's entry %@ [%@]", sql, row.errorText());
    return false;
}

std::string single(const char* sql, int key) {
    std::string value;
    withFirstRow(sql, key, [&](const fnd::SqlStatement& row) { value = row.columnText(0); });
    return value;
}

std::string accountName(int key) { return single("SELECT name FROM Account WHERE key = ?;", key); }

std::string withName(const char* direction, const std::string& name) {
    return fnd::format("%@ %@", L(direction), name);
}

// An expense's captions from a row holding, from column `first` on: isCategorySplit, subcatKey, the
// category's name, notes, payeeKey and the payee's name.
AccountRegister::Caption expenseCaptionFrom(const fnd::SqlStatement& expense, int first) {
    AccountRegister::Caption caption{L("Missing Category"), ""};
    if (expense.columnText(first) == "Y")
        caption.title = L("Split Categories");
    else if (expense.columnInt(first + 1) > 0)
        caption.title = expense.columnText(first + 2);
    caption.detail = expense.columnText(first + 3);
    if (expense.columnInt(first + 4) > 0) {
        if (caption.detail.empty()) caption.detail = caption.title;
        caption.title = expense.columnText(first + 5);
    }
    return caption;
}

AccountRegister::Caption expenseCaption(int key) {
    AccountRegister::Caption caption{L("Missing Category"), ""};
    withFirstRow(
        "SELECT E.isCategorySplit, E.subcatKey, S.name, E.notes, E.payeeKey, P.name FROM Expense E LEFT "
        "JOIN SubCategory S ON S.key = E.subcatKey LEFT JOIN Payee P ON P.key = E.payeeKey WHERE E.key = ?;",
        key, [&](const fnd::SqlStatement& expense) { caption = expenseCaptionFrom(expense, 0); });
    return caption;
}

// A transfer's captions, by the name of the account on its other side.
AccountRegister::Caption transferCaption(int transType, const std::string& otherAccount) {
    if (AccountRegister::isFundsOut(transType)) return {L("Transfer out"), withName("To", otherAccount)};
    return {L("Transfer in"), withName("From", otherAccount)};
}

// The captions of the rows that stand for no entry.
AccountRegister::Caption balanceCaption(int transType) {
    switch (transType) {
        case AccountRegister::kClosingBalance:
            return {L("Closing balance"), ""};
        case AccountRegister::kOpeningBalance:
            return {L("Opening balance"), ""};
        default:
            return {L("Set balance"), ""};
    }
}

AccountTrans rowFrom(const fnd::SqlStatement& rows) {
    AccountTrans row;
    row.key = rows.columnInt(0);
    row.accountKey = rows.columnInt(1);
    row.transType = static_cast<TransType>(rows.columnInt(2));
    row.transKey = rows.columnInt(3);
    row.transAmount = fnd::numberFromText(rows.columnText(4));
    row.transDate = rows.columnText(5);
    row.checked = rows.columnText(6).starts_with('Y');
    return row;
}

// A page of the register with what its rows show, in one query: the page's rows are found in the
// register index first, so only they are joined to their entries. Columns: the row (0-6), whether an
// expense is behind it (7), the expense's caption columns (8-13, see expenseCaptionFrom), an income's
// name and notes (14, 15) and the name of a transfer's other account (16). A missing transfer looks
// up account 0, as a look-up by the row's own statement does.
std::string pageSql(const char* upToTodayFilter) {
    return std::string(
               "SELECT A.key, A.accountKey, A.transType, A.transKey, A.transAmount, A.transDate, A.checked, "
               "E.key IS NOT NULL, E.isCategorySplit, E.subcatKey, S.name, E.notes, E.payeeKey, P.name, I.name, "
               "I.notes, N.name FROM (SELECT key, accountKey, transType, transKey, transAmount, transDate, checked, "
               "timeStamp FROM AccountTrans WHERE accountKey = ?") +
           upToTodayFilter + " ORDER BY " + AccountRegister::kNewestFirst +
           " LIMIT ? OFFSET ?) A "
           "LEFT JOIN Expense E ON A.transType = 1 AND E.key = A.transKey "
           "LEFT JOIN SubCategory S ON S.key = E.subcatKey "
           "LEFT JOIN Payee P ON P.key = E.payeeKey "
           "LEFT JOIN Income I ON A.transType = 2 AND I.key = A.transKey "
           "LEFT JOIN Transfer T ON A.transType IN (3, 4) AND T.key = A.transKey "
           "LEFT JOIN Account N ON N.key = CASE A.transType WHEN 3 THEN ifnull(T.toAccount, 0) "
           "WHEN 4 THEN ifnull(T.fromAccount, 0) WHEN 7 THEN A.transKey WHEN 8 THEN A.transKey END "
           "ORDER BY A.transDate DESC, A.timeStamp DESC, A.key DESC;";
}

const std::string& pageSql(bool listFuture) {
    static const std::string all = pageSql(""), upToToday = pageSql(" and transDate <= date('now', 'localtime')");
    return listFuture ? all : upToToday;
}

AccountRegister::Caption pageRowCaption(const AccountTrans& row, const fnd::SqlStatement& page) {
    const int type = static_cast<int>(row.transType);
    switch (type) {
        case 1:
            return page.columnInt(7) ? expenseCaptionFrom(page, 8)
                                     : AccountRegister::Caption{L("Missing Category"), ""};
        case 2:
            return {page.columnText(14), page.columnText(15)};
        case 3:
        case 4:
        case 7:
        case 8:
            return transferCaption(type, page.columnText(16));
        default:
            return balanceCaption(type);
    }
}

// Whether the statement finds a row: Found, Missing, or Failed when it could not run.
AccountRegister::Entry rowExists(const std::string& sql) {
    fnd::SqlStatement stmt(Utilities::theDateBase(), sql);
    if (stmt.step()) return AccountRegister::Entry::Found;
    if (!stmt.ok() || stmt.failed()) {
        fnd::logf("Couldn't look up the entry behind a register row %@ [%@]", sql, stmt.errorText());
        return AccountRegister::Entry::Failed;
    }
    return AccountRegister::Entry::Missing;
}

}  // namespace

double AccountRegister::closingBalance(const BVAccount& account, const std::string& monthEnd) {
    const std::string& since = account.balanceDate;
    if (!since.empty() && since > monthEnd) {
        const Sums s = sumsBetween(
            account.key, fnd::sqlFragment(" and transDate > date (%@) and transDate < date(%@)", monthEnd, since));
        return account.balance - s.in + s.out;
    }
    const Sums s =
        since.empty()
            ? sumsBetween(account.key, fnd::sqlFragment(" and transDate <= date(%@)", monthEnd))
            : sumsBetween(account.key,
                          fnd::sqlFragment(" and transDate >= date (%@) and transDate <= date(%@)", since, monthEnd));
    return account.balance + s.in - s.out;
}

bool AccountRegister::readRows(const std::string& sql, double& running, std::vector<AccountTrans>& out) {
    fnd::SqlStatement rows(Utilities::theDateBase(), sql);
    while (rows.step()) {
        AccountTrans row = rowFrom(rows);
        walk(row, running);
        out.push_back(std::move(row));
    }
    if (rows.ok() && !rows.failed()) return true;
    fnd::logf("Error in AccountTrans select statement %@ [%@].\n", sql, rows.errorText());
    return false;
}

double AccountRegister::pageStartBalance(int accountKey, bool listFuture, double firstPageBalance, int rowsBefore) {
    double running = firstPageBalance;
    if (rowsBefore <= 0) return running;
    fnd::SqlStatement rows(Utilities::theDateBase(),
                           fnd::sql("SELECT transType, transAmount FROM AccountTrans WHERE accountKey = %d%@ "
                                    "ORDER BY %@ LIMIT %d;",
                                    accountKey, upToToday(listFuture), fnd::SqlFragment(kNewestFirst), rowsBefore));
    while (rows.step()) {
        AccountTrans row;
        row.transType = static_cast<TransType>(rows.columnInt(0));
        row.transAmount = fnd::numberFromText(rows.columnText(1));
        walk(row, running);
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Couldn't walk the newer pages [%@]", rows.errorText());
    return running;
}

long long AccountRegister::ledgerChanges() {
    sqlite3* handle = Utilities::theDateBase();
    return handle ? sqlite3_total_changes(handle) : -1;
}

bool AccountRegister::readPage(int accountKey, bool listFuture, int pageSize, int pageIndex, double& running,
                               std::vector<AccountTrans>& out, std::vector<Labels>& labels) {
    WriteStatement page(pageSql(listFuture), accountKey, pageSize, pageIndex * pageSize);
    while (page.step()) {
        const fnd::SqlStatement& columns = *page.operator->();
        AccountTrans row = rowFrom(columns);
        walk(row, running);
        const int type = static_cast<int>(row.transType);
        const bool movement = isFundsIn(type) || isFundsOut(type);
        labels.push_back({pageRowCaption(row, columns), movement && columns.columnText(6) == "Y"});
        out.push_back(std::move(row));
    }
    if (!page.failed()) return true;
    fnd::logf("Couldn't read a page of the account register [%@].", page.errorText());
    return false;
}

AccountRegister::Caption AccountRegister::captionFor(const AccountTrans& row) {
    const int key = row.transKey;
    const int type = static_cast<int>(row.transType);
    switch (type) {
        case 1:
            return expenseCaption(key);
        case 2: {
            AccountRegister::Caption caption;
            withFirstRow("SELECT name, notes FROM Income WHERE key = ?;", key, [&](const fnd::SqlStatement& income) {
                caption = {income.columnText(0), income.columnText(1)};
            });
            return caption;
        }
        case 3:
            return transferCaption(
                type, accountName(fnd::intFromText(single("SELECT toAccount FROM Transfer WHERE key = ?;", key))));
        case 4:
            return transferCaption(
                type, accountName(fnd::intFromText(single("SELECT fromAccount FROM Transfer WHERE key = ?;", key))));
        case 7:
        case 8:
            return transferCaption(type, accountName(key));
        default:
            return balanceCaption(type);
    }
}

AccountRegister::Labels AccountRegister::labelsFor(const AccountTrans& row) {
    const int type = static_cast<int>(row.transType);
    if (!isFundsIn(type) && !isFundsOut(type)) return {captionFor(row), false};
    WriteStatement checked("SELECT checked FROM AccountTrans WHERE key = ?;", row.key);
    const bool reconciled = checked.step() && checked->columnText(0) == "Y";
    return {captionFor(row), reconciled};
}

AccountRegister::Entry AccountRegister::entryBehind(const AccountTrans& row) {
    switch (static_cast<int>(row.transType)) {
        case 1:
            return rowExists(fnd::sql("SELECT key FROM Expense WHERE key = %d;", row.transKey));
        case 2:
            return rowExists(fnd::sql("SELECT key FROM Income WHERE key = %d;", row.transKey));
        case 3:
        case 4:
            return rowExists(fnd::sql("SELECT key FROM Transfer WHERE key = %d;", row.transKey));
        default:
            return Entry::None;
    }
}

bool AccountRegister::deleteOrphan(const AccountTrans& row) {
    const bool done = Utilities::runSql(fnd::sql("DELETE FROM AccountTrans WHERE key = %d;", row.key),
                                        "Couldn't delete record in account trans");
    AccountBalanceCache::invalidateAccount(row.accountKey);
    return done;
}
