// A device killed at any moment of taking a new ledger - the group's initial data received, its own
// backup restored - loses nothing: started again on its disk as the kill left it, it ends with its
// own changes and the family's books. The disk at each step is a copy of the device's Documents
// made as the step is done (the process's writes are all with the system by then, as a kill -9
// leaves them), and each copy is started again in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Family.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "SyncTestSupport.h"

namespace killatarrival {

using namespace synctest;

// A step of a replacement or of what follows it, as LedgerReplacement tells it, and whether a kill
// right after it leaves the new ledger in place (else the one before stays).
struct KillPoint {
    std::string step;
    bool taken;
};

// The replacement's own steps, up to the swap's end.
std::vector<KillPoint> swapSteps() {
    return {{"incoming ledger written", false}, {"key floors raised and photos staged", false},
            {"database moved in", false},       {"receipt photos moved in", false},
            {"version moved in", true},         {"ledger replaced", true}};
}

// Then each step that follows the arrival, done and then forgotten; the bank logins' removal is cut
// between the store and its option files too.
std::vector<KillPoint> withFollowUps(std::vector<KillPoint> points, const std::vector<std::string>& followUps) {
    for (const std::string& step : followUps) {
        if (step == "RemoveCredentials") points.push_back({"credentials store removed", true});
        points.push_back({step + " done", true});
        points.push_back({step + " forgotten", true});
    }
    return points;
}

std::vector<std::string> photos() { return fnd::Files::list(Utilities::theReceiptsDir()); }

void addPhoto(const std::string& name) {
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), name), name));
}

int payeesNamed(const std::string& name) {
    return number(fnd::sql("SELECT count(*) FROM Payee WHERE name = %@;", name));
}

class KillAtArrivalTest : public SyncTest {
protected:
    // Runs `take` with the device's ledger open, keeping a copy of its Documents at every step.
    std::vector<std::pair<std::string, std::string>> disksAtEachStep(Family& family, const std::string& device,
                                                                     const std::function<void()>& take) {
        std::vector<std::pair<std::string, std::string>> disks;
        // In the test's temporary folder, emptied before each test.
        const std::string kept = fnd::Files::join(fnd::Files::tempDir(), "disks");
        EXPECT_TRUE(fnd::Files::createDirectory(kept));
        LedgerReplacement::watchSteps([&](const std::string& step) {
            const std::string disk = fnd::Files::join(kept, std::to_string(disks.size()));
            std::error_code failed;
            std::filesystem::copy(family.folderOf(device), disk, std::filesystem::copy_options::recursive, failed);
            EXPECT_FALSE(failed) << step << ": " << failed.message();
            disks.emplace_back(step, disk);
        });
        take();
        LedgerReplacement::watchSteps({});
        return disks;
    }

    // Starts the device again on each disk in turn and lets the family settle: the device holds the
    // payees `held` (its own, and others' it lacked before) and its account, every device the
    // family's books, and the photos and bank logins with their option files are those of the
    // ledger a kill at that step leaves in place.
    void expectEveryKillLosesNothing(Family& family, const std::string& device,
                                     const std::vector<std::pair<std::string, std::string>>& disks,
                                     const std::vector<KillPoint>& points, const std::vector<std::string>& held,
                                     const std::vector<std::string>& photosTaken,
                                     const std::vector<std::string>& photosKept) {
        std::vector<std::string> steps, expected;
        for (const auto& disk : disks) steps.push_back(disk.first);
        for (const KillPoint& point : points) expected.push_back(point.step);
        EXPECT_EQ(steps, expected) << "every step of the table is killed at";
        for (const auto& [step, disk] : disks) {
            SCOPED_TRACE("killed after: " + step);
            const std::string& killedAfter = step;
            const auto point =
                std::find_if(points.begin(), points.end(), [&](const KillPoint& p) { return p.step == killedAfter; });
            if (point == points.end()) continue;
            family.startAgainOn(device, disk);
            family.settle();
            family.use(device);
            for (const std::string& name : held) EXPECT_EQ(payeesNamed(name), 1) << name;
            EXPECT_EQ(number("SELECT count(*) FROM Account WHERE name = 'B''s account';"), 1);
            EXPECT_FALSE(DbSync::fetchesOwnChanges()) << "the relay's log was read to its end";
            EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'LedgerFollowUp';"), "0")
                << "the ledger is the app's own again";
            EXPECT_EQ(photos(), point->taken ? photosTaken : photosKept);
            for (const char* file : kBankLoginFiles)
                EXPECT_EQ(fnd::Files::exists(fnd::Files::documentsPath(file)), !point->taken)
                    << file << ": the bank logins go with their ledger";
            EXPECT_TRUE(family.everyDeviceIsTheOracle());
        }
    }

    static constexpr const char* kBankLoginFiles[] = {SecureDB::kStoreFile, SecureDB::kAttemptsFile,
                                                      SecureDB::kDirectoryCacheFile};
    static void keepBankLogins() {
        for (const char* file : kBankLoginFiles)
            ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath(file), file));
    }
};

// B receives A's initial data after writing a payee and an account: they go to the relay first, which
// numbers them after A's place, and come back from its log into the ledger received. Killed before
// the swap, B keeps its ledger, which still gets A's change that the relay ordered before the state
// and no longer sends B once it handed the state out.
TEST_F(KillAtArrivalTest, AKillAnywhereInTheReceiptOfInitialDataLosesNoneOfTheDevicesChanges) {
    Family family({kFamilyA, kFamilyB, kFamilyC});
    family.use(kFamilyA);
    PayeeSync::addPayee("A's before", "", "", "", "");
    family.use(kFamilyB);
    PayeeSync::addPayee("B's before", "", "", "", "");
    family.settle();
    family.use(kFamilyA);
    PayeeSync::addPayee("A's in the state", "", "", "", "");
    const Family::InitialData state = family.initialDataOf(kFamilyA);
    family.use(kFamilyC);
    PayeeSync::addPayee("C's after the state", "", "", "", "");
    family.upload(kFamilyC);
    family.use(kFamilyB);
    PayeeSync::addPayee("B's while joining", "", "", "", "");
    AccountSync::addAccount("B's account", "Checking", "", "EUR", 10.0, "2026-12-01", true);
    addPhoto("B's.jpg");
    keepBankLogins();

    const auto disks = disksAtEachStep(family, kFamilyB, [&] { family.takeInitialData(kFamilyB, state); });
    const auto points = withFollowUps(swapSteps(), {"RemoveCredentials", "ForgetSendersSync", "FetchOwnChangesAgain"});
    expectEveryKillLosesNothing(family, kFamilyB, disks, points,
                                {"B's before", "B's while joining", "A's in the state"}, {}, {"B's.jpg"});
}

// B restores its own backup after making more changes that reached the relay: they come back from
// the relay's log.
TEST_F(KillAtArrivalTest, AKillAnywhereInTheRestoreOfAnOwnBackupLosesNoneOfTheDevicesChanges) {
    Family family({kFamilyA, kFamilyB});
    family.use(kFamilyB);
    PayeeSync::addPayee("B's at the backup", "", "", "", "");
    addPhoto("at the backup.jpg");
    family.settle();
    family.use(kFamilyB);
    const auto backup = BackupContainer::make(BackupContainer::Receipts::Included);
    ASSERT_TRUE(backup);
    PayeeSync::addPayee("B's after the backup", "", "", "", "");
    AccountSync::addAccount("B's account", "Checking", "", "EUR", 10.0, "2026-12-01", true);
    addPhoto("after the backup.jpg");
    family.use(kFamilyA);
    PayeeSync::addPayee("A's after the backup", "", "", "", "");
    family.settle();
    family.use(kFamilyB);
    keepBankLogins();

    const auto disks = disksAtEachStep(family, kFamilyB, [&] { family.restore(kFamilyB, *backup); });
    const auto points = withFollowUps(swapSteps(), {"RemoveCredentials", "TakeOverRecurring", "FetchOwnChangesAgain"});
    expectEveryKillLosesNothing(family, kFamilyB, disks, points, {"B's at the backup", "B's after the backup"},
                                {"at the backup.jpg"}, {"after the backup.jpg", "at the backup.jpg"});
}

}  // namespace killatarrival
