#pragma once
// The sync engine: device identity, the outbox of queued operations, the apply dispatcher for
// received ones, and the sync cycle that carries them to and from the group's other devices.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/SyncRequest.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Value.h"

namespace svc {
class ChangeSignal;
}

class DbSync {
public:
    // ---- Device identity ----
    // This device's identifier and its file, as DeviceIdentity answers them, and the DeviceInfo key
    // of an identifier, as DeviceKeys answers it (the classes below the sync engine ask those).
    static std::string getDeviceID();
    static bool setDeviceID(const std::string& deviceId);
    static bool checkDeviceID();
    static int getDeviceIdKey(const std::string& deviceId);
    // At every database open: settles a missing Device.uuid from the single DeviceInfo row, or asks
    // "Please identify this device" with the names of the active devices (through LedgerHooks; the
    // answer comes back to alertView).
    static void updateDeviceIdIfNeeded();
    // The identify alert's answer: the index of the pressed button.
    static void alertView(int clickedButtonAtIndex);

    // ---- Outbox ----
    // SyncOutbox::queueUpdate: one SyncUpdate row with a new UUID; false when it could not be stored.
    static bool queueUpdate(const fnd::Value& operation, const std::string& updateType);
    // A new UUID text: 36 characters, upper-case hexadecimal in groups of 8-4-4-4-12.
    static std::string GetUUID();

    // ---- Apply dispatcher ----
    // The apply step of a download reply: each entry a list [sequence number, payload text] (the
    // relay's log adds the change's uuid: see fetchOwnChangesAgain), in server order, all under the
    // DbSync lock. Entries at or below SyncInfo.lastUpdateSeq are
    // skipped; every other entry counts as handled, whatever it did, and the number of the last one
    // handled is stored with the batch's changes - unless an entry's write failed for a passing
    // reason (WriteTransaction::takePassingFailure): the batch then stops there, leaving that number
    // and the rest for the next download, and answers false. The handled operations that could not
    // be applied (undecodable, unknown, refused, or a write failed) go to SyncStatus once they are
    // stored.
    static bool applyDownloadedBatch(const fnd::ValueList& entries);
    // Whether an upload's outcome is unknown while its row still waits in the outbox: a download is
    // not applied then, since the relay may have ordered that change before what it brings.
    static bool anUploadInDoubt();
    // Hands one decoded operation to the apply entry that its "Operation" names. Answers why it was
    // not applied when its name is unknown, it broke the rules every device keeps or its apply
    // entry refused a field; nullopt when it went to its entry (whose writes may still fail) or
    // its record is already stored.
    static std::optional<SyncStatus::Unapplied> applyOperation(const ReceivedOperation& operation, int lastUpdateSeq);
    using ApplyEntry = void (*)(const ReceivedOperation& operation, int lastUpdateSeq);
    // The names of the dispatch table in the order they are compared, with their entries (an
    // operation named outside it, one of a peer running a newer version, is logged and skipped).
    static const std::vector<std::pair<std::string, ApplyEntry>>& dispatchTable();

    // ---- Sync cycle (main thread) ----
    // While the app is in the foreground and the device is in a group with its identifier file:
    // a version check 1 second after the start, then polls on a one-shot timer - every base
    // interval for the first 300 seconds of an active period, every extended interval after. Each
    // poll uploads the oldest outbox row and downloads the operations after SyncInfo.lastUpdateSeq.
    // The requests run one at a time on the sync queue; their replies come back on the main
    // thread (none for a request that got no usable reply). An upload or a download that the relay
    // answers busy (503) or holds back (429), whatever the reply's body, goes again after a wait
    // that grows (BusyRetry); while that retry waits, the uploads and downloads asked for join it.
    // One upload is on its way at a time: its reply sends the next waiting row at once, so each
    // change goes up once, however many writes and polls ask for an upload meanwhile. An upload the
    // relay took rings the change signal (during a run of uploads once a second at most, and at its
    // end), and a ring by another device of the group starts a poll.
    static void startSyncChecks();
    // Stops the poll timer, the waiting retry and the change signal; requests already queued still run.
    static void stopSyncChecks();
    // Whether the sync checks run: started, and not stopped since.
    static bool isRunning();
    // A full poll 0.1 seconds from now, opening a new active period (also when not running).
    static void syncNow();
    // An upload at once, when a poll timer exists and no upload is on its way (whose reply sends
    // this change too).
    static void fireUpdates();
    // Leaves the group on this device: SyncInfo.inAGroup 'N', the cycle stopped, the outbox
    // emptied, HomeSection 7 refreshed, then kGroupLeft posted.
    static void deleteGroup();
    // Forgets what this device kept of its own part in its group's sync: the outbox with what its own
    // changes changed, the changes set aside or not applied, and the note of a state asked for
    // (joining a group, creating one, a ledger received from another device: the relay holds back
    // nothing from it). The family's state that the ledger holds stays: its
    // place in the relay's order and the copies of removed records.
    static void forgetOwnSync();
    // The same, and the copies of removed records too (leaving a group).
    static void forgetGroupSync();
    static constexpr const char* kGroupLeft = "GroupLeft";
    // Queues the device-list request; its reply rebuilds DeviceInfo, and the device leaves its
    // group when the list no longer shows it active. A download refused because this device is
    // not in the group asks for it too.
    static void updateDeviceList();
    // Rewrites DeviceInfo from a device list of the service ([deviceId, deviceName, isActive,
    // isPrimary] entries): every row inactive and not primary, then each listed device inserted or
    // updated, in one transaction. An empty list changes nothing. When a device is new, renamed,
    // made primary or gone, kDeviceListChanged is posted once the rows are stored.
    static void storeDeviceList(const fnd::ValueList& devices);
    static constexpr const char* kDeviceListChanged = "DeviceListChanged";

    // The steps of the cycle, as the timers and the replies call them.
    static void checkVersion();
    static void receiveAndProcessUpdates();
    // Arms the poll timer for the next poll: the base interval in the first 300 seconds of an
    // active period, the extended one after.
    static void armNextPoll();
    static void postUpdate();
    static void receiveUpdate();
    static void updateLastSeqNum();
    static void performAsyncOperation(const std::shared_ptr<SyncRequest>& request);
    static void checkVersionCompletion(SyncRequest& request);
    static void updateDeviceListCompletion(SyncRequest& request);
    static void postUpdateCompletion(SyncRequest& request);
    static void receiveUpdateCompletion(SyncRequest& request);
    static void updateLastSeqNumCompletion(SyncRequest& request);

    // The change signal: the group's node, ringing it, watching it for other devices' rings.
    static svc::ChangeSignal& getSyncRef();
    static void postFBNotification();
    static void startObserverForFBUpdates();
    static void stopObserverForFBUpdates();
    // The node of a group: the standard Base64 text of its name's UTF-8 bytes, "/" made "-".
    static std::string syncNodeName(const std::string& groupName);

    // Waits until the requests queued so far have run, and drops the replies still on their way
    // to the main thread and the waiting retry: the ledger is about to be sent or replaced, and a
    // reply meant for the old one must not be applied to the new one.
    static void finishQueuedRequests();

    // ---- Catching up (main thread, synchronous) ----
    // Brings the ledger to a place in the relay's order with nothing of this device's waiting on
    // top, as the group's initial data must be: the sync cycle stops, every queued change is sent,
    // one request at a time, and what the relay holds is downloaded and applied to its end. Answers
    // nullopt when the ledger is there, else why not, in words for the person (no answer from the
    // relay, its reason for a refusal, a received change that could not be applied for now). The
    // sync cycle stays stopped either way.
    static std::optional<std::string> catchUp();
    // Its first step, which a device about to take another's ledger takes too: the sync cycle
    // stops and every queued change is sent, one request at a time, until none waits to go and
    // none has a reply still unknown. Answers nullopt then, else why not, in words for the person.
    static std::optional<std::string> sendWaitingChanges();
    // Whether a change of this device's waits in the outbox, never answered by the relay.
    static bool changesWaitToGo();
    // A download reply brought everything the relay held when it answered, and no upload of this
    // device's was on its way: this device's changes the relay numbered are then all received in
    // their place (nothing else lies between them and the end), and the stored number moves to the
    // last of them; a restored ledger has all of this device's own changes again.
    static void reachedTheEnd();
    // Whether the ledger holds changes of this device that the relay's order has not settled.
    static bool ownChangesWait();

    // ---- A ledger put in place of this device's ----
    // A ledger was just restored from a backup (or taken from another device's initial data while
    // the relay held a later change of this device's). When it is in a group, it stands at an
    // earlier place in the relay's order than changes of this device's, which the relay never sends
    // a device back: until a download reaches the relay's end, downloads read the relay's log
    // instead, which lists this device's own changes too, each with its uuid. A change listed there
    // that the ledger already holds (one waiting or sent at the backup, whoever wrote it: another
    // member's backup holds that member's) is taken in its place; any other is applied as the
    // others' are, so that the ledger ends with the family's books.
    static void fetchOwnChangesAgain();
    // Whether downloads read the relay's log: for a ledger noted so, or while the relay may hold
    // back from this device changes a group's state it handed out holds (StateAskedNote).
    static bool fetchesOwnChanges();
    // The number of the last change received; and the furthest place this device's own changes may
    // stand at: that number, or a later one the relay gave a change of its own, or past every number
    // while an upload's reply is not known.
    static long long storedPlace();
    static long long placeOfOwnChanges();

    // ---- The state of the cycle, as the driver (SyncDriver), the tests and the benchmarks read it ----
    static fnd::TimerRef pollTimer();
    // Blocks until the sync queue is idle; replies are still posted to the main run loop.
    static void waitForSyncQueue();
    // Tests only (their fixtures, and the family and relay they run in one process): back to the
    // state of a new process - stopped, no timer, no queued replies, the service's poll intervals
    // forgotten.
    static void resetSyncCycleForTesting();
};
