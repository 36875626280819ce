// ledger_round_trip DOCUMENTS: whether the ledger a run of the app left in DOCUMENTS comes back whole
// from a backup of it, on both of the restore's paths (testenv::backupComesBackWhole). The ledger is
// copied first (brivane.db with its write-ahead log, version.plist, and Device.uuid: the program is
// the device that wrote it), so DOCUMENTS stays as it is; stop the app before, or the copy may catch
// a write half-done. The copy is opened as the tests open a ledger: in a folder of this program's
// own, on a clock that stands still, the data steps run.
// Exits 0 when every row came back; 1 with what came back otherwise; 2 when no ledger was opened.
#include <iostream>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "support/BackupRoundTrip.h"
#include "support/TestEnv.h"

namespace {

// Copies the ledger's files that are there; false (said on standard error) when one cannot be copied
// or the database is missing.
bool copyLedger(const std::string& from) {
    const std::string database = LedgerReplacement::kDatabaseFile;
    for (const std::string& name :
         {database, database + "-wal", std::string(LedgerReplacement::kVersionFile), std::string("Device.uuid")}) {
        const std::string source = fnd::Files::join(from, name);
        if (!fnd::Files::exists(source)) {
            if (name != database) continue;
            std::cerr << "no ledger at " << source << "\n";
            return false;
        }
        std::string why;
        if (!fnd::Files::copy(source, fnd::Files::documentsPath(name), &why)) {
            std::cerr << "cannot copy " << source << ": " << why << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ledger_round_trip DOCUMENTS\n";
        return 2;
    }
    const testenv::TestProcess process;
    fnd::Clock::setManual(fnd::Clock::now());
    fnd::RunLoop::main().adoptCurrentThread();
    if (!copyLedger(argv[1])) return 2;
    if (Utilities::theDateBase() == nullptr) {
        std::cerr << "the ledger in " << argv[1] << " could not be opened\n";
        return 2;
    }
    fnd::RunLoop::main().advance(1.0);  // the data steps
    BVAppSettings::initCurrency();
    const testing::AssertionResult whole = testenv::backupComesBackWhole();
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    if (whole) return 0;
    std::cout << whole.message() << "\n";
    return 1;
}
