#pragma once
// One bank transaction waiting for review: a row of the local table FITrans.
#include <string>

struct FITrans {
    int key = 0;
    int accountKey = 0;
    std::string fiTID;        // the bank's transaction identifier, unique within the account
    std::string trnType;      // as the bank sends it: DEBIT, CREDIT, POS, ...
    std::string datePosted;   // begins with yyyyMMdd; a time and a zone may follow
    std::string trnAmount;    // signed, plain decimal text with the account currency's decimals, as the
                              // file's decimal sign reads the bank's text ("-1.500" → "-1500.00");
                              // rows kept by an earlier version hold the text as sent
    std::string sic;          // standard industry code, or empty
    std::string name;         // the payee text
    char processState = 'U';  // 'U' needs review, 'R' ready to process, 'P' processed
    int processAs = 0;        // 0 expense, 1 income, 2 transfer out, 3 transfer in, 4 delete
    int catKey = 0;
    int subCatKey = 0;
    int payeeKey = 0;
    int account2Key = 0;
};
