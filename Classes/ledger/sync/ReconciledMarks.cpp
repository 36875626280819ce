#include "Classes/ledger/sync/ReconciledMarks.h"

#include <algorithm>
#include <cmath>

#include "Classes/ledger/sync/OwnChanges.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"

namespace {

constexpr double kSameAmount = 0.000001;

}  // namespace

ReconciledMarks::ReconciledMarks(WriteTransaction& tx, std::initializer_list<TransType> types, int transKey)
    : transKey_(transKey) {
    for (TransType type : types) types_.push_back(static_cast<int>(type));
    before_ = movementsNow(tx);
}

std::vector<ReconciledMarks::Movement> ReconciledMarks::movementsNow(WriteTransaction& tx) const {
    std::vector<Movement> movements;
    for (int type : types_)
        for (const auto& row : tx.rowsWith("SELECT accountKey, transAmount, transDate, checked FROM AccountTrans WHERE "
                                           "transType = ? and transKey = ? ORDER BY key;",
                                           "Couldn't read the reconciled movements", type, transKey_))
            movements.push_back({fnd::intFromText(row[0]), type, fnd::numberFromText(row[1]), row[2], row[3] == "Y"});
    return movements;
}

bool ReconciledMarks::keptAsTheyStood(int type) const {
    const std::vector<int>& kept = OwnChanges::keptMarks();
    return std::find(kept.begin(), kept.end(), type) != kept.end();
}

void ReconciledMarks::reapply(WriteTransaction& tx) const {
    const std::vector<Movement> after = movementsNow(tx);
    for (int type : types_) {
        const auto same = [type](const Movement& m, const Movement& n) {
            return m.transType == type && n.transType == type && m.accountKey == n.accountKey && m.date == n.date &&
                   std::fabs(m.amount - n.amount) < kSameAmount;
        };
        const bool moved =
            std::count_if(before_.begin(), before_.end(), [&](const Movement& m) { return m.transType == type; }) !=
                std::count_if(after.begin(), after.end(), [&](const Movement& m) { return m.transType == type; }) ||
            std::any_of(before_.begin(), before_.end(), [&](const Movement& m) {
                return m.transType == type &&
                       std::none_of(after.begin(), after.end(), [&](const Movement& n) { return same(m, n); });
            });
        if (moved) OwnChanges::noteMovedMark(type);
    }
    for (int type : types_)
        tx.execWith("UPDATE AccountTrans SET checked = 'N' WHERE transType = ? and transKey = ?;",
                    "Couldn't update checked status for transaction entry", type, transKey_);
    for (const Movement& m : before_) {
        if (!m.marked) continue;
        if (keptAsTheyStood(m.transType))
            tx.execWith(
                "UPDATE AccountTrans SET checked = 'Y' WHERE key = (SELECT key FROM AccountTrans WHERE "
                "accountKey = ? and transType = ? and transKey = ? and checked != 'Y' ORDER BY key LIMIT 1);",
                "Couldn't update checked status for transaction entry", m.accountKey, m.transType, transKey_);
        else
            tx.execWith(
                "UPDATE AccountTrans SET checked = 'Y' WHERE key = (SELECT key FROM AccountTrans WHERE "
                "accountKey = ? and transType = ? and transKey = ? and transDate = date(?) and "
                "abs(transAmount - ?) < 0.000001 and checked != 'Y' ORDER BY key LIMIT 1);",
                "Couldn't update checked status for transaction entry", m.accountKey, m.transType, transKey_, m.date,
                m.amount);
    }
}
