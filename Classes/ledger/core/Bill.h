#pragma once
// One bill.
#include <string>

struct Bill {
    int key = 0;
    int billType = 0;  // 0 paid to a payee, otherwise paid by a transfer to an account
    int payeeKey = 0;  // the payee, or the account when billType is not 0
    std::string payeeName;
    double amount = 0;
    std::string dueDate;
    bool paid = false;
    int expenseKey = 0;
    std::string currency;
    std::string currencyAmount;
    int catKey = 0;
    int subCatKey = 0;
    int fromAccountKey = 0;
    std::string notes;
};
