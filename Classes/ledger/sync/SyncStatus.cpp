#include "Classes/ledger/sync/SyncStatus.h"

#include "Classes/ledger/sync/GroupRelay.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Utf8.h"

namespace {

constexpr std::size_t kReasonCharacters = 200;

struct StatusState {
    std::optional<SyncStatus::Failure> failure;
    unsigned streak = 0;  // counts the failures begun, so that a timer of an earlier one does nothing
    int unknown = 0;      // received changes this version does not know
    int broken = 0;       // received changes that could not be applied otherwise
    std::string lastUnappliedSender;
};

StatusState& statusState() {
    static StatusState s;
    return s;
}

void tellScreens() { fnd::NotificationCenter::defaultCenter().post(SyncStatus::kChanged); }

bool sameFailure(const SyncStatus::Failure& a, SyncStatus::Trouble trouble, const std::string& reason) {
    return a.trouble == trouble && a.reason == reason;
}

}  // namespace

void SyncStatus::noteSuccess() {
    const bool wasShown = shownFailure().has_value();
    statusState().failure.reset();
    if (wasShown) tellScreens();
}

void SyncStatus::noteReply(const fnd::Value& reply, long status) {
    if (GroupRelay::isPassingRefusal(status))
        noteFailure(Trouble::Later, std::to_string(status));
    else if (reply.isList() || reply["result"] == fnd::Value("success"))
        noteSuccess();
    else
        noteFailure(Trouble::Refused, reply["reason"].asString());
}

void SyncStatus::noteFailure(Trouble trouble, const std::string& reason) {
    StatusState& s = statusState();
    if (s.failure) {
        if (sameFailure(*s.failure, trouble, reason)) return;
        const bool shown = shownFailure().has_value();
        s.failure->trouble = trouble;
        s.failure->reason = reason;
        if (shown) tellScreens();
        return;
    }
    s.failure = Failure{trouble, reason, fnd::Clock::now()};
    const unsigned streak = ++s.streak;
    fnd::RunLoop::main().after(kShownAfterSeconds, [streak] {
        if (statusState().streak == streak && statusState().failure) tellScreens();
    });
}

std::optional<SyncStatus::Failure> SyncStatus::shownFailure() {
    const auto& failure = statusState().failure;
    if (!failure || fnd::Clock::now() - failure->since < kShownAfterSeconds) return std::nullopt;
    return failure;
}

std::string SyncStatus::reasonText(const Failure& failure) {
    switch (failure.trouble) {
        case Trouble::NoNetwork:
            return L("No network connection");
        case Trouble::NoAnswer:
            return L("The sync service does not answer");
        case Trouble::Later:
            return failure.reason == "429"
                       ? L("The sync service is holding requests back for a while; sync will try again later")
                       : L("The sync service is busy; sync will try again later");
        case Trouble::Refused:
            break;
    }
    if (failure.reason.empty()) return L("The sync service refused the request");
    return fnd::firstCharacters(L(failure.reason), kReasonCharacters);
}

std::string SyncStatus::failureLine(const Failure& failure) {
    fnd::DateFormatter time(fnd::Localize::deviceLocale());
    time.setPattern("MMM dd, hh:mm a");
    return fnd::format("%@ %@: %@", L("Sync has been failing since"), time.string(fnd::Date{failure.since}),
                       reasonText(failure));
}

std::string SyncStatus::shortLine(const Failure& failure) {
    switch (failure.trouble) {
        case Trouble::NoNetwork:
            return L("Sync failing: no network");
        case Trouble::NoAnswer:
            return L("Sync failing: the service does not answer");
        case Trouble::Later:
            return L("Sync waiting: the service asks to try later");
        case Trouble::Refused:
            break;
    }
    return L("Sync failing: the service refused it");
}

void SyncStatus::noteUnappliedChanges(const std::vector<UnappliedChange>& changes) {
    if (changes.empty()) return;
    StatusState& s = statusState();
    for (const UnappliedChange& change : changes) ++(change.why == Unapplied::Unknown ? s.unknown : s.broken);
    s.lastUnappliedSender = changes.back().senderId;
    tellScreens();
}

namespace {

// The name the device list gives a device; "" for one it does not name.
std::string deviceName(const std::string& deviceId) {
    if (deviceId.empty()) return {};
    WriteStatement name("SELECT deviceName FROM DeviceInfo WHERE deviceId = ?;", deviceId);
    return name.step() && !name->isNull(0) ? name->columnText(0) : std::string();
}

// What helps with changes this version does not know, `unknown` of all `total` unapplied ones.
std::string updateAdvice(int unknown, int total) {
    if (unknown == total)
        return total == 1 ? L("This version of Brivane does not know it: update Brivane on this device.")
                          : L("This version of Brivane does not know them: update Brivane on this device.");
    return unknown == 1 ? L("1 of them is unknown to this version of Brivane: update Brivane on this device.")
                        : fnd::format(L("%d of them are unknown to this version of Brivane: update Brivane on "
                                        "this device."),
                                      unknown);
}

}  // namespace

std::optional<std::string> SyncStatus::unappliedLine() {
    const StatusState& s = statusState();
    const int total = s.unknown + s.broken;
    if (total == 0) return std::nullopt;
    const std::string count = total == 1 ? L("1 change from your family could not be applied on this device")
                                         : fnd::format(L("%d changes from your family could not be applied on "
                                                         "this device"),
                                                       total);
    const std::string sender = deviceName(s.lastUnappliedSender);
    std::string line = sender.empty() ? count + "." : fnd::format(L("%@; the last came from %@."), count, sender);
    if (s.unknown > 0) line += " " + updateAdvice(s.unknown, total);
    return line;
}

void SyncStatus::reset() {
    statusState().unknown = 0;
    statusState().broken = 0;
    statusState().lastUnappliedSender.clear();
    statusState().failure.reset();
    ++statusState().streak;
}
