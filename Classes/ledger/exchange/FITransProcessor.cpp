/*
 * Books the ready bank rows of one account as entries, in slices if wanted, while one write batch
 * stays open. The constructor opens the batch and fixes the list of rows; processNext() advances
 * next_ over that list, and each row goes through processRow() and writeEntry() to the expense,
 * income or transfer write. Keys of rows that succeed gather in written_, which finish() uses to
 * mark them before it commits. Account currencies, rates and today's date are kept for the run
 * once looked up.
 */
#include "Classes/ledger/exchange/FITransProcessor.h"

#include <unordered_map>
#include <utility>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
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

// The values are those stored in FITrans.processAs. The stored 4, delete, has no name here and
// takes the default branch in writeEntry().
enum ProcessAs { AsExpense = 0, AsIncome = 1, AsTransferOut = 2, AsTransferIn = 3 };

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
        // A listed row that is no longer in state 'R', or belongs to another account, has no match
        // and is left out; it counts neither in total() nor as failed.
        if (found == ready.end()) continue;
        Row row = found->second;
        row.listed = item;
        rows_.push_back(std::move(row));
        ready.erase(found);  // a key listed twice is processed once
    }
}

// Defined here because the header only declares WriteBatch, and the unique_ptr needs the full type
// to delete it.
FITransProcessor::~FITransProcessor() = default;

void FITransProcessor::processNext(int count) {
    // next_ moves on after a failure as well, so a failed row is not tried again in this run. The
    // loop stops at the last row: with 3 rows left a count of 10 handles 3, and a count of 0
    // handles none.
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
    // Limits the length of each statement: 1200 keys go out in groups of 500, 500 and 200. The
    // keys are integers, which is why they can be joined into the SQL unquoted.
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
    // Moves past the last row so that a later processNext() finds nothing to do; its writes would
    // otherwise run outside the batch.
    next_ = total();
    return outcome;
}

FITransProcessor::Outcome FITransProcessor::processAll(int accountKey, const std::vector<FITransaction>& listed) {
    FITransProcessor processor(accountKey, listed);
    return processor.finish();
}

// The row's entry, in a savepoint of the batch (the write's own): a failure undoes it alone.
bool FITransProcessor::processRow(const Row& row) {
    const auto amount = BankAmount::kept(row.listed.amount);
    return amount && writeEntry(row, *amount);
}

// The entry carries the statement's figure exactly, in the account's currency, the figure the
// account moves; its home amount, or the other account's side of a transfer, is that figure at the
// stored rate. Without a known rate nothing is written.
bool FITransProcessor::writeEntry(const Row& row, const BankAmount::Figure& amount) {
    const std::string day = dayOf(row.listed.date);
    // This reference stays valid when currencyOf() adds the other account further down, because a
    // std::map does not move its elements. A container that does would leave it dangling.
    const std::string& currency = currencyOf(accountKey_);
    const std::string& notes = row.listed.name;
    const std::string home = BVAppSettings::getNativeCurrency();
    switch (row.processAs) {
        case AsExpense: {
            // A bank amount of "-12.50" is spent as "12.50". The home amount is worked out before
            // the write, so a missing rate ends the row with nothing written.
            const auto spent = exactIn(amount.negated(), currency);
            const auto inHome = spent ? convertedTo(*spent, currency, home) : std::nullopt;
            if (!inHome) return false;
            expenses_ = true;
            return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, day, row.catKey, row.subCatKey,
                                                 fnd::numberFromText(*inHome), 1, notes, accountKey_, row.payeeKey,
                                                 currency, *spent, 0, false) > 0;
        }
        case AsIncome: {
            const auto received = exactIn(amount, currency);
            const auto inHome = received ? convertedTo(*received, currency, home) : std::nullopt;
            if (!inHome) return false;
            income_ = true;
            return IncomeSync::addIncome(row.listed.type, day, *inHome, currency, *received, 0, notes, accountKey_,
                                         false) > 0;
        }
        case AsTransferOut: {
            // The account's own side is the exact figure and the other side is derived: -100.00 on
            // a EUR account leaves as 100.00 and, at a rate of 1.10, arrives as 110.00 on a USD
            // account.
            const auto leaving = exactIn(amount.negated(), currency);
            const auto arriving = leaving ? convertedTo(*leaving, currency, currencyOf(row.account2Key)) : std::nullopt;
            return arriving && writeTransfer(day, accountKey_, row.account2Key, *arriving, *leaving, notes);
        }
        case AsTransferIn: {
            const auto arriving = exactIn(amount, currency);
            const std::string& fromCurrency = currencyOf(row.account2Key);
            // Here the bank's figure is the arriving side, so the conversion runs backwards, from
            // this account's currency to that of the account the money came from.
            const auto leaving = arriving ? convertedTo(*arriving, currency, fromCurrency) : std::nullopt;
            return leaving && writeTransfer(day, row.account2Key, accountKey_, *arriving, *leaving, notes);
        }
        default:
            // True puts the row in written_, so it is marked 'P' and stays in the table, where its
            // fiTID keeps a later import from adding it again.
            return true;  // "Delete this Transaction" writes nothing
    }
}

// `arriving` is in the to-account's currency, `leaving` in the from-account's.
bool FITransProcessor::writeTransfer(const std::string& day, int fromKey, int toKey, const std::string& arriving,
                                     const std::string& leaving, const std::string& notes) {
    transfers_ = true;
    return TransferSync::addTransfer(day, fromKey, toKey, arriving, currencyOf(fromKey), leaving, 0, notes, nullptr,
                                     false) > 0;
}

// The figure as plain text with the currency's decimals; nothing when it has more (a transaction
// kept before statements were read with the account's decimals).
std::optional<std::string> FITransProcessor::exactIn(const BankAmount::Figure& figure, const std::string& currency) {
    return figure.text(BVAppSettings::getFractionDigitsForCurrency(currency));
}

// An amount of `from` as plain text in `to`, with its decimals, at the stored rates; nothing when
// either currency has no known rate (noted in the outcome).
std::optional<std::string> FITransProcessor::convertedTo(const std::string& amount, const std::string& from,
                                                         const std::string& to) {
    // Equal currencies need no rate, so the text passes through unrounded and a missing rate
    // cannot stop it.
    if (from == to) return amount;
    const auto key = std::make_pair(from, to);
    auto found = rates_.find(key);
    // An unknown rate is kept as an empty optional, so the pair is looked up once however many
    // rows need it.
    if (found == rates_.end()) found = rates_.emplace(key, Utilities::knownExchangeRateFrom(from, to)).first;
    if (!found->second) {
        for (const std::string& code : {from, to})
            if (!Utilities::rateToHome(code)) outcome_.missingRates.insert(code);
        return std::nullopt;
    }
    const auto money = Money::fromStoredText(amount, from);
    if (!money) return std::nullopt;
    const auto converted = money->convertedTo(to, *found->second);
    if (!converted) return std::nullopt;
    return converted->plain();
}

// An empty or unset currency is the home currency.
const std::string& FITransProcessor::currencyOf(int accountKey) {
    auto found = currencies_.find(accountKey);
    if (found != currencies_.end()) return found->second;
    return currencies_.emplace(accountKey, RecordRows::accountCurrency(accountKey)).first->second;
}

std::string FITransProcessor::dayOf(const std::string& datePosted) {
    if (FIStatementParser::isPostingDate(datePosted)) return postingDay(datePosted);
    // Empty text is no date, so postingDay() gives today. The answer is kept, so undated rows
    // share one day even when the slices run past midnight.
    if (!today_) today_ = postingDay("");
    return *today_;
}

std::string FITransProcessor::postingDay(const std::string& datePosted) {
    if (!FIStatementParser::isPostingDate(datePosted))
        return Utilities::getSingleValueFromSql("SELECT date('now', 'localtime');", "Couldn't get today's date");
    // The check above guarantees the eight characters cut here: "20240305120000" becomes
    // "2024-03-05".
    return datePosted.substr(0, 4) + "-" + datePosted.substr(4, 2) + "-" + datePosted.substr(6, 2);
}
