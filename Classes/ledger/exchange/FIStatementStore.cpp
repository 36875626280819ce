/*
 * Saves the parsed rows of a bank statement as pending transactions of one account, and supplies
 * the account settings that parsing needs. The hints, match length and decimals are read first,
 * since the parser takes them as arguments; the parsed statement then comes back to be stored.
 * Storing looks up each row's fiTID in the account, so a file read again does not double its rows.
 */
#include "Classes/ledger/exchange/FIStatementStore.h"

#include <cstdlib>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

bool alreadyImported(WriteTransaction& tx, int accountKey, const std::string& fiTID) {
    return !tx.queryTextWith("SELECT key FROM FITrans WHERE accountKey = ? and fiTID = ?;", "Couldn't look up FITrans",
                             accountKey, fiTID)
                .value_or("")
                .empty();
}

// The row gets a new key and the account passed in; row.key and row.accountKey are not used. The
// result of commit() is all the caller learns about the insert.
bool writeRow(const FITrans& row, int accountKey) {
    WriteTransaction tx(false);
    tx.execWith(
        "INSERT INTO FITrans(key, accountKey, fiTID, trnType, datePosted, trnAmount, sic, name, processState, "
        "processAs, catKey, subCatKey, payeeKey, account2Key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        "Couldn't add FITrans", tx.newKey("FITrans"), accountKey, row.fiTID, row.trnType, row.datePosted, row.trnAmount,
        row.sic, row.name, std::string(1, row.processState), row.processAs, row.catKey, row.subCatKey, row.payeeKey,
        row.account2Key);
    return tx.commit();
}

}  // namespace

int FIStatementStore::matchLength() {
    return std::atoi(
        Utilities::getSingleValueFromSql("SELECT importMatchLength FROM Settings;", "couldn't get importMatchLength")
            .c_str());
}

int FIStatementStore::accountDecimals(int accountKey) {
    return BVAppSettings::getFractionDigitsForCurrency(RecordRows::accountCurrency(accountKey));
}

FIHintMatcher FIStatementStore::hintsFor(int accountKey) {
    std::vector<FIHint> hints;
    fnd::SqlStatement rows(Utilities::theDateBase(),
                           "SELECT key, accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, account2Key "
                           "FROM FIHints WHERE accountKey = ? ORDER BY key;");
    rows.bind(1, accountKey);
    while (rows.step()) {
        FIHint hint;
        // The column numbers follow the order of the SELECT list, so a column added or moved there
        // must be changed here as well.
        hint.key = rows.columnInt(0);
        hint.accountKey = rows.columnInt(1);
        hint.trnType = rows.columnText(2);
        hint.name = rows.columnText(3);
        hint.processAs = rows.columnInt(4);
        hint.catKey = rows.columnInt(5);
        hint.subCatKey = rows.columnInt(6);
        hint.payeeKey = rows.columnInt(7);
        hint.account2Key = rows.columnInt(8);
        hints.push_back(std::move(hint));
    }
    return FIHintMatcher(std::move(hints), matchLength());
}

FIStoreResult FIStatementStore::store(const FIStatement& statement, int accountKey) {
    FIStoreResult result;
    WriteTransaction tx;
    for (const FITrans& row : statement.rows) {
        if (alreadyImported(tx, accountKey, row.fiTID))
            ++result.alreadyImported;
        else if (writeRow(row, accountKey))
            ++result.written;
        else
            ++result.failed;
    }
    // When the outer commit fails, the rows counted as written are lost too and move to failed: 5
    // written, 2 already there and 1 failed become 0, 2 and 6. The three counts still add up to
    // the statement's rows.
    if (!tx.commit()) {
        result.failed += result.written;
        result.written = 0;
    }
    return result;
}
