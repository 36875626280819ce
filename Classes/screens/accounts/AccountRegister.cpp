#include "Classes/screens/accounts/AccountRegister.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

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

constexpr const char* kUpToTodayFilter = " and transDate <= date('now', 'localtime')";

fnd::SqlFragment upToToday(bool listFuture) { return fnd::SqlFragment(listFuture ? "" : kUpToTodayFilter); }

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

// An expense's captions from a row holding, from column `first` on: isCategorySplit, subcatKey, notes
// and payeeKey; the names of the subcategory and the payee are asked for by key when they are shown.
template <class SubcategoryName, class PayeeName>
AccountRegister::Caption expenseCaptionFrom(const fnd::SqlStatement& expense, int first,
                                            const SubcategoryName& subcategory, const PayeeName& payee) {
    AccountRegister::Caption caption;
    const int subcatKey = expense.columnInt(first + 1);
    if (expense.columnText(first) == "Y")
        caption.title = L("Split Categories");
    else if (subcatKey > 0)
        caption.title = subcategory(subcatKey);
    else
        caption.title = L("Missing Category");
    caption.detail = expense.columnText(first + 2);
    const int payeeKey = expense.columnInt(first + 3);
    if (payeeKey > 0) {
        if (caption.detail.empty()) caption.detail = caption.title;
        caption.title = payee(payeeKey);
    }
    return caption;
}

AccountRegister::Caption expenseCaption(int key) {
    AccountRegister::Caption caption{L("Missing Category"), ""};
    withFirstRow(
        "SELECT E.isCategorySplit, E.subcatKey, E.notes, E.payeeKey, S.name, P.name FROM Expense E LEFT "
        "JOIN SubCategory S ON S.key = E.subcatKey LEFT JOIN Payee P ON P.key = E.payeeKey WHERE E.key = ?;",
        key, [&](const fnd::SqlStatement& expense) {
            caption = expenseCaptionFrom(
                expense, 0, [&](int) { return expense.columnText(4); }, [&](int) { return expense.columnText(5); });
        });
    return caption;
}

// The names of subcategories, payees and accounts that a page's rows show. The pages of one account
// show the same few names again and again, so each is looked up once and kept for as long as the
// ledger's change count holds on the same connection; any write forgets them all. A page is read
// whole before anything writes, so the count is looked at once a page.
class KeptNames {
public:
    std::string subcategory(int key) {
        return name(subcategories_, "SELECT name FROM SubCategory WHERE key = ?;", key);
    }
    std::string payee(int key) { return name(payees_, "SELECT name FROM Payee WHERE key = ?;", key); }
    std::string account(int key) { return name(accounts_, "SELECT name FROM Account WHERE key = ?;", key); }

    void forgetAfterAChange() {
        sqlite3* handle = Utilities::theDateBase();
        const long long changes = AccountRegister::ledgerChanges();
        if (handle == handle_ && changes == changes_) return;
        handle_ = handle;
        changes_ = changes;
        subcategories_.clear();
        payees_.clear();
        accounts_.clear();
    }

private:
    using Names = std::unordered_map<int, std::string>;

    std::string name(Names& names, const char* sql, int key) {
        auto found = names.find(key);
        if (found == names.end()) found = names.emplace(key, single(sql, key)).first;
        return found->second;
    }

    sqlite3* handle_ = nullptr;
    long long changes_ = -1;
    Names subcategories_, payees_, accounts_;
};

KeptNames& keptNamesAsTheLedgerStands() {
    static KeptNames names;
    names.forgetAfterAChange();
    return names;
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

// An amount column as its text reads back, the value the register has always shown. A REAL is taken
// as it is unless its text would round it; SQLite writes a zero without its sign.
double amountFrom(const fnd::SqlStatement& rows, int column) {
    sqlite3_stmt* stmt = rows.get();
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(stmt, column);
            if (value == 0) return 0;
            if (fnd::wholeThousandths(value)) return value;
            break;
        }
        default:
            break;
    }
    return fnd::numberFromText(rows.columnText(column));
}

// A register row (columns 0-6) with what else the page needs of the columns read once.
struct RowRead {
    AccountTrans row;
    std::int64_t key = 0;        // the row's key in full
    int dateType = SQLITE_NULL;  // the storage class of transDate
    bool checkedIsYes = false;   // checked is exactly "Y"
};

RowRead rowReadFrom(const fnd::SqlStatement& rows) {
    RowRead read;
    AccountTrans& row = read.row;
    read.key = rows.columnInt64(0);
    row.key = static_cast<int>(read.key);
    row.accountKey = rows.columnInt(1);
    row.transType = static_cast<TransType>(rows.columnInt(2));
    row.transKey = rows.columnInt(3);
    row.transAmount = amountFrom(rows, 4);
    read.dateType = sqlite3_column_type(rows.get(), 5);
    row.transDate = rows.columnText(5);
    const std::string checked = rows.columnText(6);
    row.checked = checked.starts_with('Y');
    read.checkedIsYes = checked == "Y";
    return read;
}

// A page of the register with what its rows show, in one query: the page's rows (`pageRows`, the
// register's columns and timeStamp, at most the bound page size, the last parameter) are found in the
// register index first, so only they are joined to their entries, and each only to the table its type
// names. Columns: the row (0-6), whether an expense is behind it (7), the expense's caption columns
// (8-11, see expenseCaptionFrom), an income's name and notes (12, 13), the key of the account a
// transfer names (14) and the row's time stamp (15). A missing transfer names account 0, as a look-up
// by the row's own statement does. The rows come in the order of `pageRows`; PageOrder makes sure.
std::string pageSql(const std::string& pageRows, const char* pageSizeParameter) {
    return "SELECT A.key, A.accountKey, A.transType, A.transKey, A.transAmount, A.transDate, A.checked, "
           "E.key IS NOT NULL, E.isCategorySplit, E.subcatKey, E.notes, E.payeeKey, I.name, I.notes, "
           "CASE A.transType WHEN 3 THEN ifnull(T.toAccount, 0) WHEN 4 THEN ifnull(T.fromAccount, 0) "
           "WHEN 7 THEN A.transKey WHEN 8 THEN A.transKey END, A.timeStamp FROM (" +
           pageRows +
           ") A "
           "LEFT JOIN Expense E ON E.key = CASE A.transType WHEN 1 THEN A.transKey END "
           "LEFT JOIN Income I ON I.key = CASE A.transType WHEN 2 THEN A.transKey END "
           "LEFT JOIN Transfer T ON T.key = CASE WHEN A.transType IN (3, 4) THEN A.transKey END LIMIT " +
           pageSizeParameter + ";";
}

// A column's value with its storage class; the classes in the order SQLite sorts them.
struct Value {
    enum Kind { Null, Number, Text, Other } kind = Null;
    double real = 0;
    std::int64_t integer = 0;
    std::string text;
};

// Where a row stands in the register's order (kNewestFirst), compared as SQLite compares the values:
// NULL first, then numbers by value, then text by its bytes (then anything else). The page query
// sorts its rows before they are joined to their entries; the join keeps that order in practice,
// and a page that came back otherwise is put in order here rather than trusted.
class PageOrder {
public:
    struct Place {
        Value date, stamp;
        std::int64_t key = 0;
    };

    // The row's place from what was read of it, and its time stamp from `stampColumn`.
    static Place of(const RowRead& read, const fnd::SqlStatement& page, int dateColumn, int stampColumn) {
        Value date = read.dateType == SQLITE_TEXT ? Value{Value::Text, 0, 0, read.row.transDate}
                                                  : valueOf(page, dateColumn, read.dateType);
        return {std::move(date), valueOf(page, stampColumn, sqlite3_column_type(page.get(), stampColumn)), read.key};
    }
    // Whether `a` comes before `b`, newest first.
    static bool before(const Place& a, const Place& b) {
        if (const int c = compare(a.date, b.date)) return c > 0;
        if (const int c = compare(a.stamp, b.stamp)) return c > 0;
        return a.key > b.key;
    }

private:
    // The column's value; `type` is its storage class, asked before any other read of the column.
    static Value valueOf(const fnd::SqlStatement& page, int column, int type) {
        sqlite3_stmt* stmt = page.get();
        Value value;
        switch (type) {
            case SQLITE_NULL:
                return value;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                value.kind = Value::Number;
                value.real = sqlite3_column_double(stmt, column);
                value.integer = sqlite3_column_int64(stmt, column);
                return value;
            default:
                value.kind = type == SQLITE_TEXT ? Value::Text : Value::Other;
                value.text = page.columnText(column);
                return value;
        }
    }
    static int compare(const Value& a, const Value& b) {
        if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
        if (a.kind == Value::Number) {
            if (a.real != b.real) return a.real < b.real ? -1 : 1;
            return a.integer == b.integer ? 0 : (a.integer < b.integer ? -1 : 1);
        }
        const int c = a.text.compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

constexpr const char* kPageColumns =
    "SELECT key, accountKey, transType, transKey, transAmount, transDate, checked, timeStamp FROM AccountTrans ";

// The page that starts a number of rows into the register. Parameters: account, page size, rows before.
std::string pageByCountText(const char* upToTodayFilter) {
    return pageSql(std::string(kPageColumns) + "WHERE accountKey = ?1" + upToTodayFilter + " ORDER BY " +
                       AccountRegister::kNewestFirst + " LIMIT ?2 OFFSET ?3",
                   "?2");
}

// The page that follows a row of the register, found from that row in the register index rather than
// by walking every row before it. Parameters: account (?1), the key of the row (?2), page size (?3).
// The row must still stand as it did when it was read. In the register's order dated rows come
// first, newest first, then the undated ones; within a day or among the undated rows, the newest time
// stamp first, then those without one, and the later key first. So the page is the rows dated up to
// the row's day that do not come before it, followed by the undated rows that do not.
std::string pageAfterRowText(bool listFuture) {
    const std::string day = "(SELECT transDate FROM AccountTrans WHERE key = ?2)";
    const std::string stamp = "(SELECT timeStamp FROM AccountTrans WHERE key = ?2)";
    // Whether a row of the same day (or undated, as the row is) comes no later than the row itself.
    const std::string notAfter = "(CASE WHEN timeStamp IS NULL THEN " + stamp + " IS NULL AND key >= ?2 ELSE " + stamp +
                                 " IS NULL OR timeStamp > " + stamp + " OR (timeStamp = " + stamp +
                                 " AND key >= ?2) END)";
    const std::string order = std::string(" ORDER BY ") + AccountRegister::kNewestFirst + " LIMIT ?3";
    // One upper bound for the dates, so that the index search starts at the row's day; with two the
    // search would start at today's and walk every newer row.
    const std::string upTo = listFuture ? day : "min(" + day + ", date('now', 'localtime'))";
    const std::string dated = std::string(kPageColumns) + "WHERE accountKey = ?1 AND transDate <= " + upTo +
                              " AND NOT (transDate = " + day + " AND " + notAfter + ")" + order;
    const std::string undated = std::string(kPageColumns) + "WHERE accountKey = ?1 AND transDate IS NULL" +
                                upToToday(listFuture).str() + " AND NOT (" + day + " IS NULL AND " + notAfter + ")" +
                                order;
    return pageSql("SELECT * FROM (" + dated + ") UNION ALL SELECT * FROM (" + undated + ")", "?3");
}

const std::string& pageByCountSql(bool listFuture) {
    static const std::string all = pageByCountText(""), upToToday = pageByCountText(kUpToTodayFilter);
    return listFuture ? all : upToToday;
}

const std::string& pageAfterRowSql(bool listFuture) {
    static const std::string all = pageAfterRowText(true), upToToday = pageAfterRowText(false);
    return listFuture ? all : upToToday;
}

AccountRegister::Caption pageRowCaption(const AccountTrans& row, const fnd::SqlStatement& page, KeptNames& names) {
    const int type = static_cast<int>(row.transType);
    switch (type) {
        case 1:
            if (!page.columnInt(7)) return {L("Missing Category"), ""};
            return expenseCaptionFrom(
                page, 8, [&](int key) { return names.subcategory(key); }, [&](int key) { return names.payee(key); });
        case 2:
            return {page.columnText(12), page.columnText(13)};
        case 3:
        case 4:
        case 7:
        case 8:
            return transferCaption(type, names.account(page.columnInt(14)));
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
        AccountTrans row = rowReadFrom(rows).row;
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
        row.transAmount = amountFrom(rows, 1);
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
    WriteStatement page(pageByCountSql(listFuture), accountKey, pageSize, pageIndex * pageSize);
    return readPageRows(page, running, out, labels);
}

bool AccountRegister::readPageAfter(int accountKey, bool listFuture, int pageSize, int lastRowKey, double& running,
                                    std::vector<AccountTrans>& out, std::vector<Labels>& labels) {
    WriteStatement page(pageAfterRowSql(listFuture), accountKey, lastRowKey, pageSize);
    return readPageRows(page, running, out, labels);
}

bool AccountRegister::readPageRows(WriteStatement& page, double& running, std::vector<AccountTrans>& out,
                                   std::vector<Labels>& labels) {
    struct Read {
        PageOrder::Place place;
        AccountTrans row;
        Labels labels;
    };
    std::vector<Read> read;
    KeptNames& names = keptNamesAsTheLedgerStands();
    while (page.step()) {
        const fnd::SqlStatement& columns = *page.operator->();
        RowRead row = rowReadFrom(columns);
        const int type = static_cast<int>(row.row.transType);
        const bool movement = isFundsIn(type) || isFundsOut(type);
        Labels shown{pageRowCaption(row.row, columns, names), movement && row.checkedIsYes};
        PageOrder::Place place = PageOrder::of(row, columns, 5, 15);
        read.push_back({std::move(place), std::move(row.row), std::move(shown)});
    }
    const auto newestFirst = [](const Read& a, const Read& b) { return PageOrder::before(a.place, b.place); };
    if (!std::is_sorted(read.begin(), read.end(), newestFirst)) std::sort(read.begin(), read.end(), newestFirst);
    for (Read& r : read) {
        walk(r.row, running);
        out.push_back(std::move(r.row));
        labels.push_back(std::move(r.labels));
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
