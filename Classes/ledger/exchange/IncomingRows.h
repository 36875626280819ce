#pragma once
// The rows of a ledger from outside, held to what the app keeps itself once they stand in a ledger
// the app made (IncomingLedger::makeOwn), so that the columns' own types have already turned
// number texts into numbers:
//   - a column typed REAL, and a text column whose name ends in "amount" or "balance", holds
//     amounts: numbers whose size stays below OperationCheck::kAmountLimit (or nothing);
//   - an INTEGER column holds numbers, a "...Key" column within 32 bits, and a table's "key" lies
//     in 1..2^31-1;
//   - a DATE column holds calendar days "yyyy-MM-dd" (a time may follow), or nothing;
//   - Settings holds its row: a ledger without one takes the row a new ledger starts with, as the
//     app makes it.
// "Nothing" is NULL or the empty text.
#include <cstdint>
#include <string>

struct sqlite3;

class IncomingRows {
public:
    // On `handle`, inside the transaction that carried the rows, on the main thread: mends what can
    // be mended and answers why a row cannot be kept ("its table Expense holds the amount 1e+15 in
    // amount"), or "" when every row can.
    static std::string problem(sqlite3* handle);

    // On `handle`, a ledger from outside as its file holds it: whether every row of `table` already
    // stands as the own ledger would keep it, with nothing to mend: each value of the type its
    // column gives what is written to it, no text holding a NUL character, and no rule broken. Only
    // the rows from `fromRow` to `toRow` (row ids) are read, every value of each taken apart. False
    // also when the table, or a row of it, cannot be read. Any thread, on a connection of its own.
    static bool keptAsTheyStand(sqlite3* handle, const std::string& table, std::int64_t fromRow = INT64_MIN,
                                std::int64_t toRow = INT64_MAX);
};
