#pragma once
// The rows of a ledger from outside, held to what the app keeps itself once they stand in a ledger
// the app made (IncomingLedger::makeOwn), so that the columns' own types have already turned
// number texts into numbers. The rules follow what this app and its earlier versions write to each
// column: by its declared type, but for the few columns where the app writes otherwise (texts of
// any kind: a bank's type of a line in FIHints.trnType, a bank's amount as sent in
// FITrans.trnAmount, the amounts a received schedule keeps as its sender wrote them; and the empty
// text of an emptied field in Settings.importMatchLength):
//   - a column typed REAL, and a text column whose name ends in "amount" or "balance", holds
//     amounts: numbers whose size stays below OperationCheck::kAmountLimit (or no amount: NULL, and
//     for a text column the empty text);
//   - an INTEGER column holds numbers or NULL (an empty text is no number), a "...Key" column
//     within 32 bits, and a table's "key" lies in 1..2^31-1;
//   - a DATE column holds calendar days "yyyy-MM-dd" (a time may follow), NULL or the empty text;
//   - no text holds a NUL character (but the origins of received records refused, named as their
//     sender named them): the app writes none, and the text would have to change to come in;
//   - the device's own tables of one row (Settings, SyncInfo) hold their row: a ledger without one
//     takes the row a new ledger starts with, as the app makes it.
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

    // Whether `table` is one of the device's own tables of one row (Settings, SyncInfo), which a
    // ledger holds from its start as far as its version has them.
    static bool isOwnRowTable(const std::string& table);
    // Whether each of those tables that the main database of `handle` has holds a row.
    static bool holdsOwnRows(sqlite3* handle);
};
