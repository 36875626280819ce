#pragma once
// The rows of a ledger from outside, held to what the app keeps itself once they stand in a ledger
// the app made (IncomingLedger::makeOwn), each value already of the type its column keeps. The rules
// follow what this app and its earlier versions write to each column: by its declared type, but for
// the few columns where the app writes otherwise (texts of any kind: a bank's type of a line in
// FIHints.trnType, a bank's amount as sent in FITrans.trnAmount, the amounts a received schedule
// keeps as its sender wrote them; and the empty text of an emptied field in
// Settings.importMatchLength):
//   - a column typed REAL, and a text column whose name ends in "amount" or "balance", holds
//     amounts: numbers whose size stays below OperationCheck::kAmountLimit (or no amount: NULL, and
//     for a text column the empty text);
//   - an INTEGER column holds numbers or NULL (an empty text is no number), a "...Key" column
//     within 32 bits, and a table's "key" lies in 1..2^31-1;
//   - a DATE column holds calendar days "yyyy-MM-dd" (a time may follow), NULL or the empty text;
//   - no text holds a NUL character (but the origins of received records refused, named as their
//     sender named them): the app writes none, and the text would have to change to come in.
// Before any of it, as the file holds them (misstored, ownRowsProblem): every value stands as its
// column's type keeps what is written to it (no number in a text column, no number's text in a
// numeric one, no NULL where the column takes none), and the device's own tables of one row
// (Settings, SyncInfo) hold their row. The app never writes otherwise, so a file that does is
// damaged: a page of one table in another's place leaves the first empty and the second with rows
// of another's columns.
#include <cstdint>
#include <string>

struct sqlite3;

class IncomingRows {
public:
    // On `handle`, inside the transaction that carried the rows, on the main thread: answers why a
    // row cannot be kept ("its table Expense holds the amount 1e+15 in amount"), or "" when every
    // row can.
    static std::string problem(sqlite3* handle);

    // On `handle`, a ledger from outside as its file holds it: whether every row of `table` already
    // stands as the own ledger would keep it: each value of the type its column gives what is
    // written to it, and no rule broken (no text holding a NUL character among them). Only
    // the rows from `fromRow` to `toRow` (row ids) are read, every value of each taken apart. False
    // also when the table, or a row of it, cannot be read. Any thread, on a connection of its own.
    static bool keptAsTheyStand(sqlite3* handle, const std::string& table, std::int64_t fromRow = INT64_MIN,
                                std::int64_t toRow = INT64_MAX);

    // On `reader`, a ledger from outside as its file holds it: the rows of `table` whose row ids lie
    // from `fromRow` to `toRow` read through the table itself, every value taken apart and held to
    // the type of its column, as SQLite's whole check of its later versions holds them. Answers its
    // words for the first value stored where its column's type cannot hold it ("NUMERIC value in
    // SyncSetAside.operation": a number in a text column; "TEXT value in Expense.amount": a number's
    // text in a numeric column; "REAL value in Expense.periods": a whole number kept as a real where
    // the column keeps an integer; "NULL value in SyncOwnRefetch.since": NULL in a column declared
    // NOT NULL), why a row cannot be read, or "" when every value stands as its column keeps it. Any
    // thread, on a connection of its own.
    static std::string misstored(sqlite3* reader, const std::string& table, std::int64_t fromRow = INT64_MIN,
                                 std::int64_t toRow = INT64_MAX);

    // On `handle`, a ledger from outside: which of the device's own tables of one row (Settings,
    // SyncInfo) holds other than its row ("its table SyncInfo holds no row"), or "". A ledger of a
    // version before such a table has none, and the upgrade at its next open makes it with its row.
    static std::string ownRowsProblem(sqlite3* handle);
};
