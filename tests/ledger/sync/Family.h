#pragma once
// The devices of one family in one process, each with a ledger of its own, and the relay's log kept
// by the test: an upload appends a device's waiting changes in the order they go out and hands back
// their numbers, a download gives a device every change of the others after the last it holds. The
// changes are made through the app's own write classes on the device in use.
//
// The oracle: a ledger of a device that changes nothing, which applies the relay's whole log in its
// order. Once the family has settled, every device's shared tables equal its own.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Value.h"

namespace synctest {

class Family {
public:
    // The devices by their identifiers; their ledgers are made in folders under the current
    // Documents folder, named by `run` (one family a run).
    explicit Family(std::vector<std::string> devices, int run = 0);
    ~Family();
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // Makes the device's ledger the open one.
    void use(const std::string& device);
    const std::string& current() const { return current_; }
    // The device's waiting changes go to the relay, in order; the relay answers a change it already
    // holds (by its uuid) with the number it gave it.
    void upload(const std::string& device);
    // The same, but the device is killed before the reply comes: the relay holds the changes, the
    // device knows only that they went out (as the app notes an upload on its way).
    void uploadAndDie(const std::string& device);
    // The device receives what the relay holds of the others, in batches of at most `batch`; a device
    // whose restored ledger fetches its own changes again receives the relay's log, its own changes
    // among them, each with its uuid.
    void download(const std::string& device, std::size_t batch = 50);
    void sync(const std::string& device);
    // Every device uploads what waits, in the order given, then receives the whole log.
    void settle();
    // The receiver joins through the sender's initial data: the sender sends what waits and receives
    // what the relay holds, as the app does before it sends its state, and the receiver sends what
    // waits and takes that state, as the app does when it receives it. The relay sends the receiver
    // none of the sender's changes it had taken by then.
    void sendInitialData(const std::string& sender, const std::string& receiver);
    // The same in two steps, so that more may happen between the sending and the receipt.
    struct InitialData {
        std::string sender;
        std::size_t relayHeld = 0;  // the relay's last number when it was sent
        fnd::Data state;
    };
    InitialData initialDataOf(const std::string& sender);
    void takeInitialData(const std::string& receiver, const InitialData& data);
    // The receiver sends what waits and asks for the state, which does not unpack: its ledger stays.
    void refuseInitialData(const std::string& receiver, const InitialData& data);
    // A backup of the device's ledger as it stands, and its restore on the device, as the app makes
    // and restores backups.
    fnd::Data backup(const std::string& device);
    void restore(const std::string& device, const fnd::Data& backup);
    std::size_t logSize() const { return log_.size(); }
    // The device's Documents folder.
    const std::string& folderOf(const std::string& device) const { return folders_.at(device); }
    // The device starts again on `disk`, a copy of its Documents folder made while it ran, as after
    // a kill at that moment: what the process held goes, what a replacement left half-done is
    // cleared as a start clears it, and the ledger opens.
    void startAgainOn(const std::string& device, const std::string& disk);

    // The shared tables of the open ledger, each row and every key in it named by its origin
    // (device/key), with the account balances.
    static std::vector<std::string> sharedRows();
    // The oracle's shared tables, after it applied the whole log.
    std::vector<std::string> oracleRows();
    // Every device equals the oracle (each difference reported under the device's name), and no row
    // of the oracle or of a device names a record its ledger does not hold (nor none, where the row
    // cannot stand without one: a transfer's accounts, a movement's account and entry). Answers
    // whether all did.
    bool everyDeviceIsTheOracle();

private:
    struct Logged {
        std::string device;
        std::string payload;
        std::string uuid;
    };
    // The waiting changes of the open ledger, (uuid, payload) in order.
    static std::vector<std::pair<std::string, std::string>> waiting();
    void askForState(const std::string& receiver, const InitialData& data);
    // The relay's number of the change: the one it gave it, or the next one.
    std::size_t taken(const std::string& device, const std::string& uuid, const std::string& payload);
    std::vector<std::string> devices_;
    std::map<std::string, std::string> folders_;
    std::string root_;
    std::string current_;
    std::vector<Logged> log_;
    // A device that took another's state: that device, and the relay's last number then.
    std::map<std::string, std::pair<std::string, std::size_t>> stateFrom_;
};

// The identifiers of three devices.
inline const std::string kFamilyA = "0000000A-0000-4000-8000-0000000000A1";
inline const std::string kFamilyB = "0000000B-0000-4000-8000-0000000000B2";
inline const std::string kFamilyC = "0000000C-0000-4000-8000-0000000000C3";

}  // namespace synctest
