#include "Classes/ledger/sync/SyncServer.h"

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/UnopenedLedgerText.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerFollowUp.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/StateAskedNote.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/TemporaryFolder.h"
#include "Platform/services/SystemSound.h"

namespace {

// ---- Receiving the state ----

const char* const kImportFailed = "Import failed";

// Why the receive stopped, and where a ledger the app could not open was kept before it did; the
// texts are shown as they stand.
std::string receiveFailed(const std::string& message) { return UnopenedLedgerText::withKeptNote(message); }

// Why the state was not taken while changes of this device's wait to reach the family.
std::string waitingNotSent(const std::string& why) {
    return fnd::format(L("Initial data can be received once this device's changes have reached your family, and "
                         "they could not: %@.\n\nNothing has changed on this device. Please try again once sync "
                         "works, and send initial data again from the primary if it has expired."),
                       why);
}

}  // namespace

// ---- Initial data ----

void SyncServer::sendState() {
    // The state is the family's books at one place in the relay's order, which the receiving device
    // starts from: what this device changed must be in that order first, or the other devices would
    // never receive it. The relay counts the changes it took from this device until now as part of
    // the state.
    const auto notYet = DbSync::catchUp();
    DbSync::startSyncChecks();
    if (notYet) {
        showAlertWithTitle(L("Couldn't sent initial data"),
                           fnd::format(L("Initial data can be sent once this device's changes have reached your "
                                         "family, and they could not: %@.\n\nPlease try again once sync works."),
                                       *notYet));
        return;
    }
    const std::string groupName = getGroupName();
    const std::string password = getGroupPassword();
    const std::string deviceId = DbSync::getDeviceID();

    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    std::optional<fnd::Value> reply;
    if (container) {
        fnd::Value body;
        body["groupName"] = groupName;
        body["pwd"] = password;
        body["deviceId"] = deviceId;
        body["deviceState"] = fnd::Base64::encode(*container, fnd::Base64::Alphabet::UrlSafe);
        reply = doPostRequest(groupPath(groupName, "/state"), body);
        if (!reply || !reply->isDict()) return;
    } else {
        fnd::Log::write("The initial data could not be made from the ledger");
    }
    if (succeeded(reply)) {
        DbSync::updateDeviceList();
        LedgerHooks::showRestartPrompt(
            L("Initial data sent, and it can be received from the secondary device(s) in the next 60 seconds"));
        return;
    }
    showAlertWithTitle(
        L("Couldn't sent initial data"),
        L("Sending initial data failed beacuse either you don't have any secondary device or you may have too much "
          "data.\n\nMake sure you have a secondary device join the group before sending initial data.\n\nThe size "
          "of the initial data that can be sent is limited to 10 Mega Bytes. If you have many receipt images, "
          "please try deleting them, and try sending initial data again."));
}

std::string SyncServer::takeState(const fnd::Data& container) {
    // The state would take this device's waiting changes with the ledger it replaces.
    if (DbSync::changesWaitToGo()) return waitingNotSent(L("A change of this device has not been sent yet"));
    // The unpacked ledger lives in a private folder of its own, gone when the receipt ends.
    const fnd::TemporaryFolder work("state");
    if (!work.made()) return receiveFailed("Couldn't clean up tempdir. Please restart app and try restoring again.");
    const std::string& staging = work.path();
    const RestoreOutcome unpacked = BackupContainer::unpack(container, staging);
    if (!unpacked.ok()) {
        fnd::logf("Version.plist restore failed at final copy: %@", unpacked.reason);
        return receiveFailed(unpacked.message());
    }
    // Changes of this device's that the relay numbered after the sender's place are not in its state,
    // and the relay does not send them back: the relay's log brings them. What the sender kept of its
    // own part in the sync is not this device's; its place in the order and the copies of the records
    // the order removed are the family's, and stay. The bank logins go with the ledger they belonged
    // to, and the receipt photos with it.
    const long long reached = DbSync::placeOfOwnChanges();
    using Step = LedgerFollowUp::Step;
    const LedgerReplacement::Arrival arrival{
        true, [reached](const std::string& database) {
            return LedgerFollowUp::carry(
                database,
                {{Step::RemoveCredentials}, {Step::ForgetSendersSync}, {Step::FetchOwnChangesAgain, reached}});
        }};
    if (const RestoreOutcome replaced = LedgerReplacement::replaceLedger(staging, unpacked, arrival); !replaced.ok()) {
        fnd::logf("brivane.db restore failed at final copy: %@", replaced.reason);
        return receiveFailed(replaced.message());
    }
    return {};
}

namespace {

// Asks the relay for the group's state and takes it, with the alert or the restart prompt that says
// how it went.
void receiveSentState() {
    const std::string groupName = SyncServer::getGroupName();
    const std::string password = SyncServer::getGroupPassword();
    const std::string deviceId = DbSync::getDeviceID();
    // Handing the state out, the relay stops sending this device what the state holds: the ledger
    // in place must still get it should it stay, after a kill or a refusal. Without a readable
    // reply the state may have been handed out.
    if (!StateAskedNote::note()) {
        SyncServer::showAlertWithTitle(L("Couldn't receive initial data"),
                                       L("This device could not write to its storage.\n\nNothing has changed on "
                                         "this device."));
        return;
    }
    const auto reply = SyncServer::doGetRequest(SyncServer::groupPath(
        groupName, "/state?pwd=" + SyncServer::escape(password) + "&deviceId=" + SyncServer::escape(deviceId)));
    if (!reply) {
        SyncServer::showAlertWithTitle(L("Can't connect to sync cloud"),
                                       L("A connection could not be set up to the sync cloud."));
        return;
    }
    if (!reply->isDict()) return;
    if (!SyncServer::succeeded(reply)) {
        StateAskedNote::forget();  // the relay's refusal: it handed nothing out
        SyncServer::showAlertWithTitle(
            L("No initial data"),
            L("If you sent initial data previously, it has expired. Please send initial data once "
              "again from the primary, and receive it within 60 seconds."));
        return;
    }
    const std::string* state = (*reply)["state"].string();
    const auto container =
        state ? fnd::Base64::decode(*state, fnd::Base64::Alphabet::UrlSafe) : std::optional<fnd::Data>();
    if (const std::string failed = SyncServer::takeState(container.value_or(fnd::Data{})); !failed.empty())
        return SyncServer::showAlertWithTitle(kImportFailed, failed);
    svc::SystemSound::play(svc::SystemSound::kVibrate);
    DbSync::updateDeviceList();
    LedgerHooks::showRestartPrompt(
        L("Brivane has been successfully updated with initial data from the primary device"));
}

}  // namespace

void SyncServer::receiveState() {
    // The state holds none of this device's changes still waiting: they reach the family first, one
    // at a time, and come back from the relay's log into the ledger received, after the sender's
    // place. Until they have gone, the state stays with the relay and the ledger as it is. A reply
    // still on its way was asked for the ledger that is about to go: it is dropped.
    const bool polling = DbSync::isRunning();
    if (const auto notSent = DbSync::sendWaitingChanges())
        showAlertWithTitle(L("Couldn't receive initial data"), waitingNotSent(*notSent));
    else
        receiveSentState();
    if (polling) DbSync::startSyncChecks();
}
