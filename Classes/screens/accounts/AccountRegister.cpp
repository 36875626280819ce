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

AccountRegister::Caption expenseCaption(int key) {
    AccountRegister::Caption caption;
    caption.title = L("Missing Category");
    withFirstRow(
        "SELECT E.isCategorySplit, E.subcatKey, S.name, E.notes, E.payeeKey, P.name FROM Expense E LEFT "
        "JOIN SubCategory S ON S.key = E.subcatKey LEFT JOIN Payee P ON P.key = E.payeeKey WHERE E.key = ?;",
        key, [&](const fnd::SqlStatement& expense) {
            if (expense.columnText(0) == "Y")
                caption.title = L("Split Categories");
            else if (expense.columnInt(1) > 0)
                caption.title = expense.columnText(2);
            caption.detail = expense.columnText(3);
            if (expense.columnInt(4) > 0) {
                if (caption.detail.empty()) caption.detail = caption.title;
                caption.title = expense.columnText(5);
            }
        });
    return caption;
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
        AccountTrans row;
        row.key = rows.columnInt(0);
        row.accountKey = rows.columnInt(1);
        row.transType = static_cast<TransType>(rows.columnInt(2));
        row.transKey = rows.columnInt(3);
        row.transAmount = fnd::numberFromText(rows.columnText(4));
        row.transDate = rows.columnText(5);
        row.checked = rows.columnText(6).starts_with('Y');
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
                               std::vector<AccountTrans>& out) {
    return readRows(
        fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM "
                 "AccountTrans WHERE accountKey = %d%@ ORDER BY %@ LIMIT %d OFFSET %d;",
                 accountKey, upToToday(listFuture), fnd::SqlFragment(kNewestFirst), pageSize, pageIndex * pageSize),
        running, out);
}

AccountRegister::Caption AccountRegister::captionFor(const AccountTrans& row) {
    const int key = row.transKey;
    switch (static_cast<int>(row.transType)) {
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
            return {L("Transfer out"), withName("To", accountName(fnd::intFromText(single(
                                                          "SELECT toAccount FROM Transfer WHERE key = ?;", key))))};
        case 4:
            return {L("Transfer in"), withName("From", accountName(fnd::intFromText(single(
                                                           "SELECT fromAccount FROM Transfer WHERE key = ?;", key))))};
        case 7:
            return {L("Transfer out"), withName("To", accountName(key))};
        case 8:
            return {L("Transfer in"), withName("From", accountName(key))};
        case kClosingBalance:
            return {L("Closing balance"), ""};
        case kOpeningBalance:
            return {L("Opening balance"), ""};
        default:
            return {L("Set balance"), ""};
    }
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
