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
// "Nothing" is NULL or the empty text. Main thread only.
#include <string>

struct sqlite3;

class IncomingRows {
public:
    // On `handle`, inside the transaction that carried the rows: mends what can be mended and
    // answers why a row cannot be kept ("its table Expense holds the amount 1e+15 in amount"), or
    // "" when every row can.
    static std::string problem(sqlite3* handle);
};
