#pragma once
// Writing parsed statements into the ledger database. All values are bound as parameters.
#include "Classes/ledger/exchange/FIHintMatcher.h"
#include "Classes/ledger/exchange/FIStatement.h"

struct FIStoreResult {
    int written = 0;
    int alreadyImported = 0;  // rows whose account already holds their fiTID (processed ones too)
    int failed = 0;
};

class FIStatementStore {
public:
    // The account's hints and match length:
    //   SELECT importMatchLength FROM Settings;  (empty or unreadable reads as 0)
    //   SELECT key, accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, account2Key
    //     FROM FIHints WHERE accountKey = ? ORDER BY key;
    static FIHintMatcher hintsFor(int accountKey);
    // Settings.importMatchLength; an emptied field stores '', which reads as 0.
    static int matchLength();
    // The decimals of the account's currency (the home currency's when it has none): a statement's
    // amounts are kept with them.
    static int accountDecimals(int accountKey);

    // Inside one transaction, with a savepoint per row: a row whose account already has its fiTID
    //   SELECT key FROM FITrans WHERE accountKey = ? and fiTID = ?;
    // is counted and passed over, any other is written
    //   INSERT INTO FITrans(key, accountKey, fiTID, trnType, datePosted, trnAmount, sic, name, processState,
    //     processAs, catKey, subCatKey, payeeKey, account2Key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);
    // with a new key (RowKeys)
    // The closing figures go with the bank download, which keeps them in the credentials store.
    static FIStoreResult store(const FIStatement& statement, int accountKey);
};
