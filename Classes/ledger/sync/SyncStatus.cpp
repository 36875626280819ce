/*
 * Keeps the troubles of sync and puts them into words for the screens. A failure under way lives
 * in memory and is told only once it has lasted kShownAfterSeconds; a stop by the relay is kept in
 * the user defaults, and changes that could not be applied or sent are rows in the database. The
 * note functions record what happened and post a notification when there is something new to show,
 * and the line functions build their text from what is held at that moment. noteReply() sorts the
 * relay's replies into noteSuccess() and noteFailure(), while noteSynced() and noteResumed() lift
 * a stop.
 */
#include "Classes/ledger/sync/SyncStatus.h"

#include <map>
#include <string_view>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/GroupRelay.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/NumberFormatter.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/Utf8.h"

namespace {

constexpr std::size_t kReasonCharacters = 200;

struct StatusState {
    std::optional<SyncStatus::Failure> failure;
    unsigned streak = 0;  // counts the failures begun, so that a timer of an earlier one does nothing
};

StatusState& statusState() {
    static StatusState s;
    return s;
}

void tellScreens() { fnd::NotificationCenter::defaultCenter().post(SyncStatus::kChanged); }

// Leaves `since` out: the same trouble noted again is the failure already under way.
bool sameFailure(const SyncStatus::Failure& a, SyncStatus::Trouble trouble, const std::string& reason) {
    return a.trouble == trouble && a.reason == reason;
}

// A refusal's reason in words (localised, at most 200 characters).
std::string refusalText(const std::string& reason) {
    if (reason.empty()) return L("The sync service refused the request");
    return fnd::firstCharacters(L(reason), kReasonCharacters);
}

// The user default that keeps a stop.
constexpr const char* kStopKey = "SyncStoppedByRelay";

// Looks at the raw entry and not at stopped(), so a stop kept under another app version goes too.
// With nothing kept it returns before posting, which spares the screens a post at every
// noteSynced().
void forgetStop() {
    if (fnd::UserDefaults::valueForKey(kStopKey).isNull()) return;
    if (!fnd::UserDefaults::removeValueForKey(kStopKey)) fnd::Log::write("Couldn't forget that sync had stopped");
    tellScreens();
}

}  // namespace

void SyncStatus::noteSuccess() {
    // Asked before the reset, which would make the answer empty. A failure that was not yet shown
    // ends without a post.
    const bool wasShown = shownFailure().has_value();
    statusState().failure.reset();
    if (wasShown) tellScreens();
}

// The status is asked first, so a passing refusal counts as Later whatever its body says, and its
// number becomes the reason that reasonText() compares with "429". A list counts as a success
// without a "result".
void SyncStatus::noteReply(const fnd::Value& reply, long status) {
    if (GroupRelay::isPassingRefusal(status))
        noteFailure(Trouble::Later, std::to_string(status));
    else if (reply.isList() || reply["result"] == fnd::Value("success"))
        noteSuccess();
    else
        noteFailure(Trouble::Refused, reply["reason"].asString());
}

// A failure runs from the first trouble until a success or reset(). Another trouble on the way
// changes the words but not `since`: no network at 10:00 and no answer at 10:05 read as failing
// since 10:00, for the second reason.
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
    // Outdates earlier timers: failure 1 starts a timer with 1, a success ends it, failure 2 makes
    // the count 2, and the first timer finds 2 and does nothing.
    const unsigned streak = ++s.streak;
    fnd::RunLoop::main().after(kShownAfterSeconds, [streak] {
        if (statusState().streak == streak && statusState().failure) tellScreens();
    });
}

// A failure younger than kShownAfterSeconds reads as none, so a short break goes unnoticed.
std::optional<SyncStatus::Failure> SyncStatus::shownFailure() {
    const auto& failure = statusState().failure;
    if (!failure || fnd::Clock::now() - failure->since < kShownAfterSeconds) return std::nullopt;
    return failure;
}

// What `reason` holds depends on the trouble: noteReply() gives the HTTP status as text for Later
// and the relay's own words for Refused. The other two do not use it.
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
    return refusalText(failure.reason);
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

// Answers whether the stop is news. The same stop noted again changes nothing and posts nothing,
// but one kept under another app version or relay does not count as the same, since stopped()
// passes over it.
bool SyncStatus::noteStopped(const Stop& stop) {
    if (stopped() == stop) return false;
    const fnd::Value kept = fnd::ValueDict{{"reason", stop.reason},
                                           {"versionAskedFor", stop.versionAskedFor},
                                           {"appVersion", GroupRelay::appVersion()},
                                           {"relay", GroupRelay::baseURL()}};
    if (!fnd::UserDefaults::setValue(kStopKey, kept)) fnd::Log::write("Couldn't keep that sync has stopped");
    tellScreens();
    return true;
}

void SyncStatus::noteResumed() { forgetStop(); }

// A stop holds only for the app version and relay address it was kept with: after an update, or
// with another base URL, sync counts as not stopped, though the entry stays until it is
// overwritten or forgotten.
std::optional<SyncStatus::Stop> SyncStatus::stopped() {
    const fnd::Value kept = fnd::UserDefaults::valueForKey(kStopKey);
    if (!kept.isDict() || kept["appVersion"].asString() != GroupRelay::appVersion() ||
        kept["relay"].asString() != GroupRelay::baseURL())
        return std::nullopt;
    return Stop{kept["reason"].asString(), kept["versionAskedFor"].asString()};
}

std::string SyncStatus::stoppedLine(const Stop& stop) {
    return fnd::format("%@: %@", L("Sync has stopped"), refusalText(stop.reason));
}

std::string SyncStatus::stoppedShortLine(const Stop& stop) {
    return stop.versionAskedFor.empty() ? L("Sync stopped: the service refused it") : L("Sync stopped: update Brivane");
}

// Ends a stop but leaves a failure in memory to noteSuccess(). The time is written before kSynced
// is posted, so that a listener reads the new one.
void SyncStatus::noteSynced() {
    Utilities::runSql("UPDATE SyncInfo SET lastSync = datetime('now', 'localtime');", "Couldn't update lastSync");
    forgetStop();
    fnd::NotificationCenter::defaultCenter().post(kSynced);
}

std::string SyncStatus::lastSync() {
    return Utilities::getSingleValueFromSql("SELECT lastSync FROM SyncInfo;", "Couldn't get lastSync time");
}

// Stores one row for each change and posts once at the end; a row that cannot be stored is logged
// and the others still go in. `why` is stored as the number of its enumerator, which
// unappliedLine() compares, so those numbers must stay the same while rows exist.
void SyncStatus::noteUnappliedChanges(const std::vector<UnappliedChange>& changes) {
    if (changes.empty()) return;
    for (const UnappliedChange& change : changes) {
        WriteStatement store("INSERT INTO SyncUnapplied (seq, senderId, why) VALUES (?, ?, ?);", change.seq,
                             change.senderId, static_cast<int>(change.why));
        if (!store.run()) fnd::logf("Couldn't count a change not applied: %@", store.errorText());
    }
    tellScreens();
}

namespace {

// The name the device list gives a device; "" for one it does not name.
std::string deviceName(const std::string& deviceId) {
    if (deviceId.empty()) return {};
    WriteStatement name("SELECT deviceName FROM DeviceInfo WHERE deviceId = ?;", deviceId);
    return name.step() && !name->isNull(0) ? name->columnText(0) : std::string();
}

// A sentence on `part` of the `total` changes: on all of them (one or many), on one of them, or on
// "%@ of them", the count written as the device's locale writes it.
struct PartWords {
    const char* allOne;
    const char* allMany;
    const char* oneOfThem;
    const char* someOfThem;
};

// `part` runs from 1 to `total`. The whole is tested first: 1 of 1 gives allOne and 5 of 5
// allMany, while 1 of 5 gives oneOfThem and 3 of 5 "3 of them".
std::string ofThem(int part, int total, const PartWords& words) {
    if (part == total) return L(total == 1 ? words.allOne : words.allMany);
    return part == 1 ? L(words.oneOfThem) : fnd::format(L(words.someOfThem), fnd::NumberFormatter::count(part));
}

// What helps with changes this version does not know, `unknown` of all `total` unapplied ones.
std::string updateAdvice(int unknown, int total) {
    return ofThem(unknown, total,
                  {"This version of Brivane does not know it: update Brivane on this device.",
                   "This version of Brivane does not know them: update Brivane on this device.",
                   "1 of them is unknown to this version of Brivane: update Brivane on this device.",
                   "%@ of them are unknown to this version of Brivane: update Brivane on this device."});
}

// How many of the `total` needed a change that could not be applied.
std::string dependentCount(int dependent, int total) {
    return ofThem(dependent, total,
                  {"It needed a change that could not be applied.", "They needed changes that could not be applied.",
                   "1 of them needed a change that could not be applied.",
                   "%@ of them needed changes that could not be applied."});
}

// How many of the `total` named a record this device does not have.
std::string missingCount(int missing, int total) {
    return ofThem(
        missing, total,
        {"It named a record this device does not have.", "They named records this device does not have.",
         "1 of them named a record this device does not have.", "%@ of them named records this device does not have."});
}

// What a queued operation changes, in words: "expense", "payee", ... ("change" for one unknown).
struct Noun {
    std::string_view part;  // in the operation's name
    const char* one;
    const char* many;
};
// The order matters, as nounOf() takes the first part found: "RecurringExpense" also contains
// "Expense", and "SubCategory" contains "Category", so the longer must come first. It also sets
// the order of the kinds in setAsideLine().
constexpr Noun kNouns[] = {
    {"RecurringExpense", "recurring expense", "recurring expenses"},
    {"RecurringIncome", "recurring income", "recurring incomes"},
    {"RecurringTransfer", "recurring transfer", "recurring transfers"},
    {"RecurringBill", "recurring bill", "recurring bills"},
    {"Expense", "expense", "expenses"},
    {"Income", "income", "incomes"},
    {"Transfer", "transfer", "transfers"},
    {"Bill", "bill", "bills"},
    {"Payee", "payee", "payees"},
    {"Account", "account", "accounts"},
    {"SubCategory", "subcategory", "subcategories"},
    {"Category", "category", "categories"},
    {"Budget", "budget", "budgets"},
    {"Reconcile", "reconciled mark", "reconciled marks"},
};

// The noun of an operation's kind: its index in kNouns, or -1 for none.
int nounOf(const std::string& operation) {
    for (std::size_t i = 0; i < std::size(kNouns); ++i)
        if (operation.find(kNouns[i].part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// -1 has no entry in kNouns, so it is tested before the index is used.
std::string counted(int noun, int count) {
    const char* one = noun < 0 ? "change" : kNouns[noun].one;
    const char* many = noun < 0 ? "changes" : kNouns[noun].many;
    return fnd::format("%@ %@", fnd::NumberFormatter::count(count), L(count == 1 ? one : many));
}

}  // namespace

namespace {

// The sentence on the changes of this device's own, sent back by the relay, that could not be
// applied: they are not the family's; "" when there are none.
std::string ownUnappliedSentence(const std::string& ownId) {
    // These are the rows that the query in unappliedLine() leaves out, so no change is counted
    // twice.
    WriteStatement own("SELECT count(*) FROM SyncUnapplied WHERE senderId = ?;", ownId);
    const int count = own.step() ? own->columnInt(0) : 0;
    if (count == 0) return {};
    if (count == 1) return L("1 of your own changes could not be applied on this device.");
    return fnd::format(L("%@ of your own changes could not be applied on this device."),
                       fnd::NumberFormatter::count(count));
}

}  // namespace

// Puts together the count, the last sender, a sentence for each reason that occurs, and the own
// changes last. With 5 changes, 2 dependent, 1 missing and 2 unknown, the count is followed by "2
// of them needed", "1 of them named" and "2 of them are unknown".
std::optional<std::string> SyncStatus::unappliedLine() {
    const std::string ownId = DeviceIdentity::getDeviceID();
    const std::string own = ownUnappliedSentence(ownId);
    // Each total() adds up the 1s of its comparison. IS NOT also keeps rows without a sender,
    // which != would drop, as a comparison with NULL is not true. The highest rowid gives the
    // latest row. Mind the order: ?3 is read from column 4, behind the sender in column 3.
    WriteStatement counts(
        "SELECT count(*), total(why = ?1), total(why = ?2), (SELECT senderId FROM SyncUnapplied WHERE senderId IS NOT "
        "?4 ORDER BY rowid DESC LIMIT 1), total(why = ?3) FROM SyncUnapplied WHERE senderId IS NOT ?4;",
        static_cast<int>(Unapplied::Unknown), static_cast<int>(Unapplied::NeedsRefused),
        static_cast<int>(Unapplied::MissingRecord), ownId);
    const int total = counts.step() ? counts->columnInt(0) : 0;
    if (total == 0) return own.empty() ? std::nullopt : std::optional<std::string>(own);
    const int unknown = counts->columnInt(1);
    const int dependent = counts->columnInt(2);
    const std::string lastSender = counts->isNull(3) ? std::string() : counts->columnText(3);
    const std::string count = total == 1 ? L("1 change from your family could not be applied on this device")
                                         : fnd::format(L("%@ changes from your family could not be applied on "
                                                         "this device"),
                                                       fnd::NumberFormatter::count(total));
    const std::string sender = deviceName(lastSender);
    std::string line = sender.empty() ? count + "." : fnd::format(L("%@; the last came from %@."), count, sender);
    const int missing = counts->columnInt(4);
    if (dependent > 0) line += " " + dependentCount(dependent, total);
    if (missing > 0) line += " " + missingCount(missing, total);
    if (unknown > 0) line += " " + updateAdvice(unknown, total);
    if (!own.empty()) line += " " + own;
    return line;
}

// Only posts: setAsideLine() reads the rows afresh through SyncOutbox.
void SyncStatus::noteSetAside() { tellScreens(); }

std::optional<std::string> SyncStatus::setAsideLine() {
    std::map<int, int> byNoun;
    int total = 0;
    for (const auto& [operation, count] : SyncOutbox::setAsideOperations()) {
        // Operations of one kind add up: two names containing "Payee", with counts of 2 and 1,
        // become "3 payees". Unknown ones gather under -1, which the map sorts first.
        byNoun[nounOf(operation)] += count;
        total += count;
    }
    if (total == 0) return std::nullopt;
    std::string kinds;
    for (const auto& [noun, count] : byNoun) kinds += (kinds.empty() ? "" : ", ") + counted(noun, count);
    if (total == 1)
        return fnd::format(L("1 of your changes could not be sent to your family: the sync service "
                             "refused it (%@)."),
                           kinds);
    return fnd::format(L("%@ of your changes could not be sent to your family: the sync service refused them (%@)."),
                       fnd::NumberFormatter::count(total), kinds);
}

// Drops the failure and outdates its timer without a post; a kept stop and the stored rows stay.
void SyncStatus::reset() {
    statusState().failure.reset();
    ++statusState().streak;
}

// The failure in memory is not touched; reset() is for that.
void SyncStatus::forgetGroup() {
    Utilities::runSql("DELETE FROM SyncUnapplied; DELETE FROM SyncRefusedOrigin; DELETE FROM SyncSetAside;",
                      "Couldn't forget the changes not applied");
    forgetStop();
}
