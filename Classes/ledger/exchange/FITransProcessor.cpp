#include "Classes/ledger/exchange/FITransProcessor.h"

#include <unordered_map>
#include <utility>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

enum ProcessAs { AsExpense = 0, AsIncome = 1, AsTransferOut = 2, AsTransferIn = 3 };

std::string formatted(double value) { return fnd::format(BVAppSettings::getcFormat(), value); }

}  // namespace

FITransProcessor::FITransProcessor(int accountKey, const std::vector<FITransaction>& listed)
    : accountKey_(accountKey), batch_(std::make_unique<WriteBatch>()) {
    std::unordered_map<int, Row> ready;
    fnd::SqlStatement query(Utilities::theDateBase(),
                            "SELECT key, processAs, catKey, subCatKey, payeeKey, account2Key FROM FITrans "
                            "WHERE accountKey = ? AND processState = 'R';");
    query.bind(1, accountKey);
    while (query.step()) {
        Row row;
        row.processAs = query.columnInt(1);
        row.catKey = query.columnInt(2);
        row.subCatKey = query.columnInt(3);
        row.payeeKey = query.columnInt(4);
        row.account2Key = query.columnInt(5);
        ready.emplace(query.columnInt(0), row);
    }
    for (const FITransaction& item : listed) {
        const auto found = ready.find(item.key);
        if (found == ready.end()) continue;
        Row row = found->second;
        row.listed = item;
        rows_.push_back(std::move(row));
        ready.erase(found);  // a key listed twice is processed once
    }
}

FITransProcessor::~FITransProcessor() = default;

void FITransProcessor::processNext(int count) {
    for (; count > 0 && !finished(); --count, ++next_) {
        const Row& row = rows_[static_cast<std::size_t>(next_)];
        if (processRow(row)) {
            written_.push_back(row.listed.key);
        } else {
            outcome_.failed.push_back(row.listed.name);
        }
    }
}

FITransProcessor::Outcome FITransProcessor::finish() {
    processNext(total() - next_);
    if (!batch_) return outcome_;
    if (!markProcessed() || (batch_->ok() && !batch_->commit())) return abandon();
    batch_.reset();
    outcome_.processed = static_cast<int>(written_.size());
    if (expenses_) WriteRules::refreshHome({HomeSectionExpenses});
    if (income_) WriteRules::refreshHome({HomeSectionIncome});
    if (expenses_ || income_ || transfers_) WriteRules::refreshHome({HomeSectionAccounts});
    return outcome_;
}

// The rows written are marked processed together, in the batch: should that fail, the batch goes
// back whole, entries and all.
bool FITransProcessor::markProcessed() {
    constexpr std::size_t kKeysPerStatement = 500;
    for (std::size_t from = 0; from < written_.size(); from += kKeysPerStatement) {
        std::string keys;
        for (std::size_t i = from; i < written_.size() && i < from + kKeysPerStatement; ++i)
            keys += (i == from ? "" : ",") + std::to_string(written_[i]);
        if (!Utilities::runSql(
                fnd::sql("UPDATE FITrans SET processState = 'P' WHERE key IN (%@);", fnd::SqlFragment(keys)),
                "Couldn't update processState"))
            return false;
    }
    return true;
}

FITransProcessor::Outcome FITransProcessor::abandon() {
    batch_.reset();
    Outcome outcome;
    for (const Row& row : rows_) outcome.failed.push_back(row.listed.name);
    next_ = total();
    return outcome;
}

FITransProcessor::Outcome FITransProcessor::processAll(int accountKey, const std::vector<FITransaction>& listed) {
    FITransProcessor processor(accountKey, listed);
    return processor.finish();
}

// The row's entry, in a savepoint of the batch (the write's own): a failure undoes it alone.
bool FITransProcessor::processRow(const Row& row) {
    const auto amount = BankAmount::read(row.listed.amount);
    return amount && writeEntry(row, *amount);
}

bool FITransProcessor::writeEntry(const Row& row, double amount) {
    const std::string day = dayOf(row.listed.date);
    const std::string& currency = currencyOf(accountKey_);
    const std::string& notes = row.listed.name;
    switch (row.processAs) {
        case AsExpense: {
            const double spent = -amount;
            const double toHome = rate(currency, BVAppSettings::getNativeCurrency());
            expenses_ = true;
            return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, day, row.catKey, row.subCatKey,
                                                 spent * toHome, 1, notes, accountKey_, row.payeeKey, currency,
                                                 formatted(spent), 0, false) > 0;
        }
        case AsIncome: {
            const double toHome = rate(currency, BVAppSettings::getNativeCurrency());
            income_ = true;
            return IncomeSync::addIncome(row.listed.type, day, formatted(amount * toHome), currency, formatted(amount),
                                         0, notes, accountKey_, false) > 0;
        }
        case AsTransferOut:
            return writeTransfer(day, accountKey_, row.account2Key, -amount, notes);
        case AsTransferIn:
            return writeTransfer(day, row.account2Key, accountKey_, amount, notes);
        default:
            return true;  // "Delete this Transaction" writes nothing
    }
}

// A transfer takes what leaves the from-account in that account's currency and, as `amount`, what
// arrives in the to-account's currency; `value` is in the currency of the statement's account.
bool FITransProcessor::writeTransfer(const std::string& day, int fromKey, int toKey, double value,
                                     const std::string& notes) {
    const std::string& currency = currencyOf(accountKey_);
    const std::string& fromCurrency = currencyOf(fromKey);
    const double leaving = value * rate(currency, fromCurrency);
    const double arriving = value * rate(currency, currencyOf(toKey));
    transfers_ = true;
    return TransferSync::addTransfer(day, fromKey, toKey, formatted(arriving), fromCurrency, formatted(leaving), 0,
                                     notes, nullptr, false) > 0;
}

// An empty or unset currency is the home currency.
const std::string& FITransProcessor::currencyOf(int accountKey) {
    auto found = currencies_.find(accountKey);
    if (found != currencies_.end()) return found->second;
    std::string currency = Utilities::getSingleValueFromSql(
        fnd::sql("SELECT currency FROM Account WHERE key = %d;", accountKey), "Couldn't get account currency");
    if (currency.empty()) currency = BVAppSettings::getNativeCurrency();
    return currencies_.emplace(accountKey, std::move(currency)).first->second;
}

double FITransProcessor::rate(const std::string& from, const std::string& to) {
    const auto key = std::make_pair(from, to);
    auto found = rates_.find(key);
    if (found == rates_.end()) found = rates_.emplace(key, Utilities::getExchangeRateFrom(from, to)).first;
    return found->second;
}

std::string FITransProcessor::dayOf(const std::string& datePosted) {
    if (FIStatementParser::isPostingDate(datePosted)) return postingDay(datePosted);
    if (!today_) today_ = postingDay("");
    return *today_;
}

std::string FITransProcessor::postingDay(const std::string& datePosted) {
    if (!FIStatementParser::isPostingDate(datePosted))
        return Utilities::getSingleValueFromSql("SELECT date('now', 'localtime');", "Couldn't get today's date");
    return datePosted.substr(0, 4) + "-" + datePosted.substr(4, 2) + "-" + datePosted.substr(6, 2);
}
