// The group requests of the sync service, sent over HTTP as the app sends them.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Files.h"
#include "server/ChangeSignal.h"
#include "server/GroupApi.h"
#include "server/GroupStore.h"
#include "server/RelayFixture.h"
#include "wire/GroupDigest.h"
#include "wire/SyncLimits.h"

namespace relaytest {
namespace {

using relay::GroupApi;

// A reply that is not a list is an object with a "result"; a refusal adds a "reason", which the
// tests compare with the constants of GroupApi.
std::string result(const HttpResult& r) { return r.json()["result"].asString(); }
std::string reason(const HttpResult& r) { return r.json()["reason"].asString(); }

// The [sequence, payload] entries of a download reply.
std::vector<std::pair<long long, std::string>> entries(const HttpResult& r) {
    std::vector<std::pair<long long, std::string>> out;
    const fnd::Value v = r.json();
    // A refused download is an object, not a list, and gives no entries here. An empty result
    // therefore doesn't prove that the download was accepted; tests that expect a refusal look at
    // the reason.
    if (!v.list()) return out;
    // A log reply has a third element, the uuid, which is passed over here.
    for (const fnd::Value& e : *v.list()) out.emplace_back((*e.list())[0].asInt(), (*e.list())[1].asString());
    return out;
}

std::vector<std::string> payloads(const HttpResult& r) {
    std::vector<std::string> out;
    for (auto& [seq, payload] : entries(r)) out.push_back(payload);
    return out;
}

// Adds nothing to the fixture, but gives the suite its name and HeldInitialDataTest a base to
// change the options from.
class GroupApiTest : public RelayFixture {};

TEST_F(GroupApiTest, NameCheckCreateJoinAndDeviceList) {
    // The apostrophe and the space in the name, and the space in the password, have to survive the
    // path, the query and the JSON body alike.
    const HttpResult free = client().get(group("Smith's home"));
    EXPECT_EQ(free.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(result(free), "available");

    EXPECT_EQ(result(createGroup("Smith's home", "pa ss", "dev-A", "Kitchen tablet")), "success");
    EXPECT_EQ(result(client().get(group("Smith's home"))), "unavailable");
    EXPECT_EQ(result(join("Smith's home", "pa ss", "dev-B", "Anna's phone")), "success");

    const HttpResult list = deviceList("Smith's home", "pa ss");
    EXPECT_EQ(list.contentType, "application/json; charset=utf-8");
    // The columns are the identifier, the device's name, whether it is in the group and whether it
    // is the primary. The device that created the group is the primary.
    EXPECT_EQ(list.json(), fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "Y", "Y"},
                                                     fnd::ValueList{"dev-B", "Anna's phone", "Y", "N"}}));
}

TEST_F(GroupApiTest, RepeatedCreationAndJoinSucceedWithoutDoubling) {
    // A reply lost on the way: the app sends the same request again.
    ASSERT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    // Creation is repeatable only for the device that made the group; another device gets
    // kNameTaken, as the next test shows.
    EXPECT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    ASSERT_EQ(result(join("Family", "secret", "dev-B")), "success");
    // The second join finds dev-B already there and updates its name instead of adding a row.
    EXPECT_EQ(result(join("Family", "secret", "dev-B", "Renamed")), "success");
    const fnd::Value list = deviceList("Family", "secret").json();
    ASSERT_EQ(list.list()->size(), 2u);
    EXPECT_EQ((*(*list.list())[1].list())[1].asString(), "Renamed");
}

TEST_F(GroupApiTest, RefusalsCarryTheirReasons) {
    makeFamily();
    // dev-X is a member here, so that its version check in Family fails for want of membership in
    // that group and not because the service has never heard of it.
    ASSERT_EQ(result(createGroup("Other", "other", "dev-X")), "success");
    const std::string bad = "/sync/v1/group/Family/device/";
    struct Case {
        const char* name;
        std::function<HttpResult()> send;
        long status;
        const char* reason;
    };
    // A join to a missing group is told that the group was not found, but a version check there
    // gets kNotInGroup. A device whose group was deleted thus hears the same reason as one that
    // was removed.
    const Case cases[] = {
        {"name taken by another device", [&] { return createGroup("Family", "secret", "dev-Z"); }, 409,
         GroupApi::kNameTaken},
        {"join with a wrong password", [&] { return join("Family", "wrong", "dev-D"); }, 403, GroupApi::kWrongPassword},
        {"join of a group that does not exist", [&] { return join("Nobody", "secret", "dev-D"); }, 404,
         GroupApi::kGroupNotFound},
        {"join with a digest of another device",
         [&] {
             // Group, password and fields are in order, so the digest alone is left to be refused.
             return client().post(bad, fnd::ValueDict{{"groupName", "Family"},
                                                      {"pwd", "secret"},
                                                      {"deviceId", "dev-D"},
                                                      {"deviceName", "Phone"},
                                                      {"digest", "0123456789ABCDEF0123456789ABCDEF"}});
         },
         403, GroupApi::kBadDigest},
        {"version check with a wrong password", [&] { return checkVersion("Family", "wrong", "dev-B"); }, 403,
         GroupApi::kWrongPassword},
        {"version check of a device that never joined", [&] { return checkVersion("Family", "secret", "dev-X"); }, 403,
         GroupApi::kNotInGroup},
        {"version check in a group that is gone", [&] { return checkVersion("Gone", "secret", "dev-B"); }, 403,
         GroupApi::kNotInGroup},
        {"device list with a wrong password", [&] { return deviceList("Family", "other"); }, 403,
         GroupApi::kWrongPassword},
        {"upload without a uuid",
         [&] {
             return client().post(group("Family") + "/update",
                                  fnd::ValueDict{{"pwd", "secret"}, {"deviceId", "dev-B"}, {"payloadData", "x"}});
         },
         400, "Missing or invalid field: uuid"},
        {"upload naming another group in its body",
         [&] {
             // The path names Family and the body Other. A body that contradicts its path is
             // refused as an invalid field rather than filed under either group.
             return client().post(group("Family") + "/update", fnd::ValueDict{{"groupName", "Other"},
                                                                              {"pwd", "secret"},
                                                                              {"deviceId", "dev-B"},
                                                                              {"payloadData", "x"},
                                                                              {"uuid", "U1"},
                                                                              {"updateType", "Any"}});
         },
         400, "Missing or invalid field: groupName"},
        {"download with a sequence that is not a number",
         [&] { return client().get(group("Family") + "/update?pwd=secret&deviceId=dev-B&lastUpdateSeq=1x"); }, 400,
         "Missing or invalid field: lastUpdateSeq"},
        {"acknowledgement with a text for a number",
         [&] {
             // A text is refused, not read as zero; the case above does the same for "1x", which
             // starts with a valid number.
             return client().put(group("Family") + "/device/dev-B",
                                 fnd::ValueDict{{"pwd", "secret"}, {"lastUpdateSeq", "seven"}});
         },
         400, "Missing or invalid field: lastUpdateSeq"},
        {"receive before any initial data was sent", [&] { return receiveState("Family", "secret", "dev-B"); }, 404,
         GroupApi::kNoState},
    };
    // Whatever the cause and the status, a refusal keeps one shape: JSON with "failure" and a
    // reason that the app can act on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = c.send();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(result(r), "failure");
        EXPECT_EQ(reason(r), c.reason);
    }
}

TEST_F(GroupApiTest, VersionCheckHandsOutThePollIntervals) {
    makeFamily();
    // The first round pins the default intervals. The second changes the options, which take
    // effect with the restart, while dev-B stays a member because the store outlives the service.
    const fnd::Value reply = checkVersion("Family", "secret", "dev-B").json();
    EXPECT_EQ(reply["result"].asString(), "success");
    EXPECT_EQ(reply["baseCheckInterval"], fnd::Value(15));
    EXPECT_EQ(reply["extendedCheckInterval"], fnd::Value(300));

    options.baseCheckInterval = 20;
    options.extendedCheckInterval = 600;
    restartService();
    const fnd::Value changed = checkVersion("Family", "secret", "dev-B").json();
    EXPECT_EQ(changed["baseCheckInterval"], fnd::Value(20));
    EXPECT_EQ(changed["extendedCheckInterval"], fnd::Value(600));
}

// An app below the minimum version cannot keep the family's books equal: its version check is
// refused with a reason that tells the person to update, and so is every exchange of changes it
// tries afterwards, by the version it named, whether or not it asks the check again.
TEST_F(GroupApiTest, AnAppBelowTheMinimumVersionIsToldToUpdateAndExchangesNothing) {
    makeFamily();
    const std::string update = GroupApi::updateReason(relay::AppVersion::firstKeepingBooksEqual());
    // The tests compare with the built text; this literal pins its wording, the version number
    // included.
    EXPECT_EQ(update,
              "This version of Brivane can no longer sync with your family. Update Brivane to version 1.1 or later "
              "to sync again.");
    // The order matters because the service goes by the version that dev-B named last. A text that
    // is no version, such as "" or "1.1 beta", counts as too old, while "1.1.0" meets the minimum
    // of 1.1. The closing "1.0" shows that a device that was let in is shut out again once it
    // names an older version.
    struct Case {
        const char* version;
        bool takesPart;
    } const cases[] = {
        {"1.0", false},  {"0.9.9", false}, {"", false}, {"1.1 beta", false}, {"1.1", true},
        {"1.1.0", true}, {"1.10", true},   {"2", true}, {"1.0", false},
    };
    int uuid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Only this call is given a version; the four exchanges after it are judged by what was
        // named here, so the check has to come first.
        const HttpResult checked = checkVersion("Family", "secret", "dev-B", c.version);
        // A fresh uuid each round, so that an accepted upload is a new change and not the repeat
        // of an earlier one.
        const HttpResult uploaded = upload("Family", "secret", "dev-B", "U-" + std::to_string(++uuid), "p");
        const HttpResult downloaded = download("Family", "secret", "dev-B", 0);
        const HttpResult sent = sendState("Family", "secret", "dev-B", "c3RhdGU=");
        const HttpResult received = receiveState("Family", "secret", "dev-B");
        if (c.takesPart) {
            EXPECT_EQ(result(checked), "success");
            EXPECT_EQ(result(uploaded), "success");
            // A successful download is a bare list without a "result" field, so its type is what
            // tells success.
            EXPECT_TRUE(downloaded.json().isList());
            EXPECT_EQ(result(sent), "success");
            EXPECT_EQ(result(received), "success");
            continue;
        }
        // The check itself and all four exchanges must give the same reason, the same status and
        // the same machine-readable minimum, so that the app can react alike wherever it meets the
        // refusal.
        for (const HttpResult* refused : {&checked, &uploaded, &downloaded, &sent, &received}) {
            EXPECT_EQ(reason(*refused), update);
            EXPECT_EQ(refused->json()[GroupApi::kMinimumVersionField], fnd::Value("1.1")) << "named apart for the app";
            EXPECT_EQ(refused->status, 403);
        }
    }
    // The device list still answers, and the device may still leave its group.
    EXPECT_EQ(deviceList("Family", "secret").json().list()->size(), 3u);
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success");
}

// The minimum is the relay's setting: devices whose app named a version below it are refused their
// exchanges at once, before they ask the version check.
TEST_F(GroupApiTest, TheMinimumVersionIsTheRelaysSetting) {
    makeFamily();
    // Accepted under the default minimum. This is the one operation that dev-C downloads at the
    // end.
    ASSERT_EQ(result(upload("Family", "secret", "dev-B", "U-1", "p")), "success");
    options.minimumAppVersion = *relay::AppVersion::parse("4.3");
    restartService();
    const std::string update =
        "This version of Brivane can no longer sync with your family. Update Brivane to version 4.3 or later to sync "
        "again.";
    // No device has asked the version check since the restart, so the refusal rests on the version
    // that was known from before it.
    const HttpResult refused = upload("Family", "secret", "dev-B", "U-2", "p");
    EXPECT_EQ(reason(refused), update);
    EXPECT_EQ(refused.json()[GroupApi::kMinimumVersionField], fnd::Value("4.3"));
    EXPECT_EQ(reason(download("Family", "secret", "dev-C", 0)), update);
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-C", "4.2")), update);
    // Naming 4.3 opens the exchange for dev-C at once. It then finds a single operation, U-1,
    // which shows that the refused U-2 left nothing in the log.
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-C", "4.3")), "success");
    EXPECT_EQ(entries(download("Family", "secret", "dev-C", 0)).size(), 1u);
}

// Each upload is answered with the number the change has in the group's order; one sent again
// after its reply was lost is answered with the number it got the first time.
TEST_F(GroupApiTest, UploadWithAKnownUuidIsAnsweredWithItsNumberButStoredOnce) {
    makeFamily();
    // Checks the success along the way, so that each line below compares only the number.
    const auto numberOf = [](const HttpResult& r) {
        EXPECT_EQ(r.json()["result"], fnd::Value("success"));
        return r.json()["updateSeq"];
    };
    EXPECT_EQ(numberOf(upload("Family", "secret", "dev-A", "UUID-1", "payload-1")), fnd::Value(1));
    EXPECT_EQ(numberOf(upload("Family", "secret", "dev-B", "UUID-B", "payload-B")), fnd::Value(2));
    // The repeat is answered with 1 again and uses up no number: the next new change gets 3, not
    // 4.
    EXPECT_EQ(numberOf(upload("Family", "secret", "dev-A", "UUID-1", "payload-1")), fnd::Value(1));
    EXPECT_EQ(numberOf(upload("Family", "secret", "dev-A", "UUID-2", "payload-2")), fnd::Value(3));
    // dev-B is sent 1 and 3. Number 2 is its own upload, so a gap in a download is normal and
    // doesn't mean that something was lost.
    EXPECT_EQ(entries(download("Family", "secret", "dev-B", 0)),
              (std::vector<std::pair<long long, std::string>>{{1, "payload-1"}, {3, "payload-2"}}));
}

// The relay keeps no operation larger than the bounds of its fields allow: a payload that unpacks
// to more is refused, however small it is packed, and the payloads after it are kept.
TEST_F(GroupApiTest, AnUploadThatUnpacksBeyondTheLargestOperationIsRefused) {
    using wire::SyncLimits;
    makeFamily();
    // Compressed first, then written in URL-safe Base64: the form in which the service can unpack
    // a payload and measure it.
    const auto packed = [](const std::string& json) {
        return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
    };
    // Gives JSON of exactly the asked length. The head has 37 characters and the end has two, so
    // 100 bytes take 61 letters between them. A length below 39 would wrap around in the unsigned
    // subtraction.
    const auto padded = [](std::size_t bytes) {
        const std::string head = "{\"Operation\":\"AddPayee\",\"payeeName\":\"";
        return head + std::string(bytes - head.size() - 2, 'x') + "\"}";
    };
    const std::string atTheBound = packed(padded(SyncLimits::kOperationJsonBytes));
    const std::string oneByteMore = packed(padded(SyncLimits::kOperationJsonBytes + 1));
    const std::string aMegabyteName = packed(padded(1u << 20));
    // A million equal letters shrink to under 4 KB, so the size as sent can't be what gets this
    // payload refused.
    EXPECT_LT(aMegabyteName.size(), 4096u) << "packed, it is small";

    // One byte over the bound is refused just as a megabyte is, which places the limit exactly at
    // kOperationJsonBytes of unpacked JSON.
    for (const std::string& tooLarge : {oneByteMore, aMegabyteName}) {
        const HttpResult refused =
            upload("Family", "secret", "dev-A", "U-" + std::to_string(tooLarge.size()), tooLarge);
        EXPECT_EQ(refused.status, 413);
        EXPECT_EQ(reason(refused), GroupApi::kChangeTooLarge);
    }
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "U-bound", atTheBound)), "success");
    // A payload that can't be unpacked has no unpacked size to exceed. It is kept and delivered as
    // it came.
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "U-text", "not a payload")), "success");
    EXPECT_EQ(payloads(download("Family", "secret", "dev-B", 0)),
              (std::vector<std::string>{atTheBound, "not a payload"}));
}

// A connection of the test's own to the service's store file, beside the service's.
class StoreFile {
public:
    explicit StoreFile(const std::string& dataDir) {
        // Opened without the create flag, so a wrong path doesn't leave a new, empty database
        // behind. The handle goes to its owner before anything else, because SQLite usually gives
        // one even when opening fails, and that one has to be closed too.
        sqlite3* db = nullptr;
        sqlite3_open_v2(fnd::Files::join(dataDir, relay::GroupStore::kFileName).c_str(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        db_.reset(db);
        // The service writes to the same file. Instead of failing at once on its lock, a call here
        // waits up to five seconds.
        sqlite3_busy_timeout(db, 5000);
    }

    bool exec(const char* sql) const { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // A separate connection sees only what the service has committed, so a true answer means that
    // the operation is really stored and not just under way.
    bool holds(const std::string& uuid) const {
        return !column("SELECT seq FROM Operation WHERE uuid = ?1;", uuid).empty();
    }

    // The numbers of the operations, in the order of their uuids as given.
    std::vector<long long> numbers(const std::vector<std::string>& uuids) const {
        std::vector<long long> out;
        for (const std::string& uuid : uuids) {
            const auto found = column("SELECT seq FROM Operation WHERE uuid = ?1;", uuid);
            // A uuid that isn't stored gives 0, which no operation has, since numbering starts at
            // 1. The result thus keeps one entry for each uuid asked.
            out.push_back(found.empty() ? 0 : found.front());
        }
        return out;
    }

    // Reads the first column of every row as integers. An empty parameter is not bound, which lets
    // queries without ?1 share this helper; a query that does have ?1 would then compare with NULL
    // and find nothing.
    std::vector<long long> column(const char* sql, const std::string& parameter = "") const {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db_.get(), sql, -1, &q, nullptr);
        if (!parameter.empty()) sqlite3_bind_text(q, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<long long> values;
        while (sqlite3_step(q) == SQLITE_ROW) values.push_back(sqlite3_column_int64(q, 0));
        sqlite3_finalize(q);
        return values;
    }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

// Uploads that the devices send at once share the store's commits: each is answered on its own and
// only once its operation is there for any reader; one that the store fails takes no number, and
// the group's numbers stay gap-free, each device's in the order it sent them.
TEST_F(GroupApiTest, UploadsSentTogetherAreAnsweredOnceStoredAndNumberedWithoutGaps) {
    makeFamily();
    // The store fails some inserts, as a full disk would, after the group's next number was taken.
    ASSERT_TRUE(StoreFile(dataDir.path())
                    .exec("CREATE TRIGGER FailSome BEFORE INSERT ON Operation WHEN NEW.uuid LIKE 'failing-%' "
                          "BEGIN SELECT RAISE(ABORT, 'no room'); END;"));
    // Three devices send 30 uploads each, 90 in all. dev-C's fail at 0, 3, 6 and so on up to 27,
    // which makes ten, so 80 operations are stored.
    constexpr int kEach = 30;
    const std::vector<std::string> devices = {"dev-A", "dev-B", "dev-C"};
    struct Sent {
        std::string uuid;
        long status = 0;
        bool storedWhenAnswered = false;
    };
    // Sized before the threads start, and each thread appends only to its own inner list, so they
    // need no lock between them.
    std::vector<std::vector<Sent>> sent(devices.size());
    std::vector<std::thread> senders;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        senders.emplace_back([&, d] {
            const StoreFile reader(dataDir.path());
            for (int i = 0; i < kEach; ++i) {
                // Only dev-C meets failures, and they lie between its good uploads, so a number
                // lost to a failure would show as a gap further on.
                const bool failing = d == 2 && i % 3 == 0;
                const std::string uuid = (failing ? "failing-" : "op-") + devices[d] + "-" + std::to_string(i);
                const HttpResult r = upload("Family", "secret", devices[d], uuid, "payload " + uuid);
                // The store is read right after the reply has come. A service that answered before
                // its commit would be caught here with a 200 for an operation that no reader can
                // find yet.
                sent[d].push_back({uuid, r.status, reader.holds(uuid)});
            }
        });
    }
    // The lists are read only after all senders have ended.
    for (std::thread& t : senders) t.join();

    const StoreFile reader(dataDir.path());
    long long stored = 0;
    for (const auto& device : sent) {
        std::vector<std::string> storedUuids;
        for (const Sent& s : device) {
            SCOPED_TRACE(s.uuid);
            const bool failing = s.uuid.starts_with("failing-");
            // A failed insert must reach its own sender as a 500, even where it shared a commit
            // with uploads that succeeded.
            EXPECT_EQ(s.status, failing ? 500 : 200);
            EXPECT_EQ(s.storedWhenAnswered, !failing);
            if (!failing) storedUuids.push_back(s.uuid);
        }
        // The uuids are in the order the device sent them, so their numbers have to rise. Numbers
        // of other devices may lie in between.
        const auto numbers = reader.numbers(storedUuids);
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        stored += static_cast<long long>(storedUuids.size());
    }
    std::vector<long long> gapFree(static_cast<std::size_t>(stored));
    for (std::size_t i = 0; i < gapFree.size(); ++i) gapFree[i] = static_cast<long long>(i) + 1;
    // The 80 stored operations must be numbered 1 to 80, whichever device each belongs to.
    EXPECT_EQ(reader.column("SELECT seq FROM Operation ORDER BY seq;"), gapFree);
    // The group's counter also stands at 80: the ten failures gave their numbers back.
    EXPECT_EQ(reader.column("SELECT lastSeq FROM GroupInfo;"), std::vector<long long>{stored});
}

TEST_F(GroupApiTest, DownloadAnswersOtherDevicesOperationsAfterTheNumberAtMostAHundred) {
    makeFamily();
    // dev-A's uploads take the numbers 1 to 150 and dev-B's the numbers 151 to 153.
    for (int i = 1; i <= 150; ++i)
        upload("Family", "secret", "dev-A", "A" + std::to_string(i), "A" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) upload("Family", "secret", "dev-B", "B" + std::to_string(i), "B" + std::to_string(i));

    // A reply stops at a hundred entries, and the asking device goes on from the last number it
    // got: 0 gives 1 to 100, then 100 gives 101 to 150. The given number itself is not sent again.
    const auto first = entries(download("Family", "secret", "dev-B", 0));
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(first.front(), (std::pair<long long, std::string>{1, "A1"}));
    EXPECT_EQ(first.back(), (std::pair<long long, std::string>{100, "A100"}));
    const auto rest = entries(download("Family", "secret", "dev-B", 100));
    ASSERT_EQ(rest.size(), 50u);
    EXPECT_EQ(rest.back(), (std::pair<long long, std::string>{150, "A150"}));
    EXPECT_TRUE(entries(download("Family", "secret", "dev-B", 150)).empty()) << "its own operations are not sent back";

    EXPECT_EQ(payloads(download("Family", "secret", "dev-A", 0)), (std::vector<std::string>{"B1", "B2", "B3"}));
    // dev-C uploaded nothing, so it gets the changes of both other devices in one sequence, in the
    // group's order.
    const auto third = entries(download("Family", "secret", "dev-C", 149));
    EXPECT_EQ(third,
              (std::vector<std::pair<long long, std::string>>{{150, "A150"}, {151, "B1"}, {152, "B2"}, {153, "B3"}}));
}

TEST_F(GroupApiTest, DownloadsAreCutByBytesSoEveryReplyFitsWhatTheAppReads) {
    using wire::SyncLimits;
    // Payloads as large as an upload takes; control characters are written six bytes each in JSON,
    // so counting them as stored would make replies six times too large.
    struct Case {
        const char* name;
        std::string payload;
    } const cases[] = {
        {"Base64 text", std::string(SyncLimits::kUploadPayloadBytes - 2, 'q')},
        {"control characters", std::string((SyncLimits::kUploadPayloadBytes - 2) / 6, '\x01')},
        {"quotes and new lines", std::string((SyncLimits::kUploadPayloadBytes - 2) / 2, '\n')},
    };
    // The divisors 6 and 2 are the lengths of the characters once written in JSON, and the two
    // bytes taken off leave room for the quotation marks. All three payloads therefore fill about
    // the same space in a reply, though their stored sizes differ by up to six times.
    constexpr int kOperations = 24;
    int group = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new group for each case, so that the numbers start at 1 again and the uuids U1 to U24
        // can be used afresh.
        const std::string name = "Family " + std::to_string(++group);
        ASSERT_EQ(result(createGroup(name, "secret", "dev-A")), "success");
        ASSERT_EQ(result(join(name, "secret", "dev-B")), "success");
        for (int i = 1; i <= kOperations; ++i)
            ASSERT_EQ(result(upload(name, "secret", "dev-A", "U" + std::to_string(i), c.payload)), "success") << i;

        long last = 0;
        int replies = 0;
        // Downloads as a device would, each time from the last number it has. A reply carries at
        // least one operation, so 24 replies are enough; the second condition keeps the loop from
        // running on if they were not.
        while (last < kOperations && replies <= kOperations) {
            const HttpResult reply = download(name, "secret", "dev-B", last);
            ++replies;
            EXPECT_LE(reply.body.size(), SyncLimits::kReplyBytes);
            const auto got = entries(reply);
            ASSERT_FALSE(got.empty());
            for (const auto& [seq, payload] : got) {
                // Raising the expected number with each entry checks that none is skipped or sent
                // twice, also from one reply to the next.
                EXPECT_EQ(seq, ++last);
                EXPECT_EQ(payload, c.payload);
            }
        }
        EXPECT_EQ(last, kOperations);
        EXPECT_GT(replies, 2) << "the log came in more than one reply";
    }
}

TEST_F(GroupApiTest, WrongPasswordsBackOffPerAddressThenPerGroup) {
    // With the clock held still no allowance refills by itself, however long the password checks
    // take.
    fnd::Clock::setManual(1'800'000'000);
    makeFamily();
    ASSERT_EQ(result(createGroup("Neighbours", "theirs", "dev-N")), "success");
    // Makes wrong guesses at Family from the current local address and returns their statuses: 403
    // for a guess that was checked, 429 for one that was held back.
    auto tries = [&](int count) {
        std::vector<long> statuses;
        for (int i = 0; i < count; ++i) statuses.push_back(deviceList("Family", "guess").status);
        return statuses;
    };

    // Requests now come from another loopback address, which starts with its full allowance.
    localAddress = "127.0.0.2";
    // Nine guesses here and one after the join make ten. The eleventh is held back, so had the
    // join cost a try, the single guess after it would already get 429.
    EXPECT_EQ(tries(9), std::vector<long>(9, 403));
    // A right password that needs the slow check costs no try.
    ASSERT_EQ(result(join("Neighbours", "theirs", "dev-M")), "success");
    EXPECT_EQ(tries(1), std::vector<long>{403});
    const HttpResult held = deviceList("Family", "guess");
    EXPECT_EQ(held.status, 429);
    EXPECT_EQ(reason(held), GroupApi::kTooManyTries);
    EXPECT_EQ(held.retryAfter, 6) << "when the address has its next try";
    // No one has guessed at Neighbours yet, so this refusal can only come from what the address
    // has used up.
    EXPECT_EQ(reason(deviceList("Neighbours", "guess")), GroupApi::kTooManyTries) << "the address is held back";
    // Members whose password the service knows are admitted all the same.
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-B")), "success");
    fnd::Clock::advance(GroupApi::kAddressRefillSeconds);
    // One refill period brings back exactly one try: the first guess is checked and the second is
    // held back.
    EXPECT_EQ(tries(2), (std::vector<long>{403, 429}));

    // Many addresses guessing one group: once it has had its tries, it is held back for all.
    fnd::Clock::advance(3600);
    // The hour has refilled the allowances. Each address now guesses only once and stays far below
    // its own limit, so only the group's count can run out.
    for (int i = 1; i <= GroupApi::kGroupTries; ++i) {
        localAddress = "127.0.1." + std::to_string(i);
        EXPECT_EQ(tries(1), std::vector<long>{403}) << i;
    }
    // A fresh address with all its tries left is refused at Family but still checked at
    // Neighbours, which shows that it is the group that is held back here.
    localAddress = "127.0.2.1";
    EXPECT_EQ(reason(deviceList("Family", "guess")), GroupApi::kTooManyTries);
    EXPECT_EQ(reason(deviceList("Neighbours", "guess")), GroupApi::kWrongPassword) << "other groups are not";
    fnd::Clock::advance(GroupApi::kGroupRefillSeconds);
    EXPECT_EQ(tries(1), std::vector<long>{403});
}

// Right after a restart the service has checked no password yet. Strangers on other addresses send
// wrong passwords for the family's group until it is held back; then one request. A member whose
// password is right is answered; wrong passwords stay limited per address and per group.
TEST_F(GroupApiTest, StrangersNeverHoldAMemberBackAlsoRightAfterARestart) {
    // The clock stands still, so no try comes back while the strangers are guessing.
    fnd::Clock::setManual(1'800'000'000);
    makeFamily();
    constexpr int kStrangers = 40;
    // Each stranger guesses once from an address of its own. Without an identifier the guess is a
    // device list, which counts against the group; with one it is a version check, which counts
    // against that member. The address is set back at the end, so that the next request comes from
    // the members' own.
    auto strangersGuess = [&](const std::string& deviceId) {
        std::vector<long> statuses;
        for (int i = 1; i <= kStrangers; ++i) {
            localAddress = "127.0.3." + std::to_string(i);
            statuses.push_back(deviceId.empty() ? deviceList("Family", "guess").status
                                                : checkVersion("Family", "guess", deviceId).status);
        }
        localAddress = "";
        return statuses;
    };
    // The first kGroupTries guesses are checked and refused, the rest are held back. This needs
    // more strangers than the group has tries: with fewer, the resize would cut the list and no
    // one would be held back.
    std::vector<long> heldBack(GroupApi::kGroupTries, 403);
    heldBack.resize(kStrangers, 429);

    struct Case {
        const char* name;
        std::function<HttpResult()> send;
        long status;
    };
    // A right password gets through when the request names a member or comes from an address a
    // member has used. Without either, even the right password has to wait with 429. A wrong one
    // that names a member is still checked and refused with 403, so naming a member opens no way
    // around the password.
    const Case cases[] = {
        {"a member's version check", [&] { return checkVersion("Family", "secret", "dev-B"); }, 200},
        {"a member's upload", [&] { return upload("Family", "secret", "dev-A", "U-1", "p"); }, 200},
        {"a member's download", [&] { return download("Family", "secret", "dev-C", 0); }, 200},
        {"a member's acknowledgement", [&] { return acknowledge("Family", "secret", "dev-B", 1); }, 200},
        {"the change signal of a member",
         [&] {
             return client().patch(
                 "/signal/v1/" + escape(relay::ChangeSignal::nodeName("Family")) + "?pwd=secret&deviceId=dev-C",
                 fnd::ValueDict{{"dev", "dev-C"}});
         },
         200},
        {"a wrong password naming a member", [&] { return checkVersion("Family", "guess", "dev-B"); }, 403},
        {"a device list from a member's address", [&] { return deviceList("Family", "secret"); }, 200},
        {"a device list from an address no member used",
         [&] {
             localAddress = "127.0.4.1";
             return deviceList("Family", "secret");
         },
         429},
        {"a device that never joined, from an address no member used",
         [&] {
             localAddress = "127.0.4.2";
             return checkVersion("Family", "secret", "dev-X");
         },
         429},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart makes the service forget the passwords it has checked and the tries it has
        // counted, so each case begins with the same guesses from the same addresses.
        restartService();
        EXPECT_EQ(strangersGuess(""), heldBack);
        EXPECT_EQ(c.send().status, c.status);
        // Two of the cases move to an address of their own; the next case must start from the
        // members' again.
        localAddress = "";
    }

    // A member's own allowance is limited as the group's is: strangers who know its identifier
    // use it up, and it alone.
    restartService();
    // The guesses name dev-B and use up dev-B's allowance. Its right password then has to wait,
    // while dev-C, whose allowance is untouched, is answered.
    EXPECT_EQ(strangersGuess("dev-B"), heldBack);
    EXPECT_EQ(checkVersion("Family", "secret", "dev-B").status, 429);
    EXPECT_EQ(checkVersion("Family", "secret", "dev-C").status, 200);

    // The member's own address is held back by its own wrong passwords.
    restartService();
    // After the restart dev-B's right password needs the slow check again, and its address has no
    // try left for it. A password the service had already checked would have been let through, as
    // in the test before.
    for (int i = 0; i < GroupApi::kAddressTries; ++i) EXPECT_EQ(checkVersion("Family", "guess", "dev-B").status, 403);
    EXPECT_EQ(checkVersion("Family", "secret", "dev-B").status, 429);
}

TEST_F(GroupApiTest, AddressOfARemovedDeviceCannotDeleteTheGroupForAWhile) {
    fnd::Clock::setManual(1'800'000'000);
    makeFamily();
    ASSERT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success");
    localAddress = "127.0.0.7";
    // This request is what ties the address to a removed device. Without it the service would have
    // no reason to refuse the next removal.
    ASSERT_EQ(reason(checkVersion("Family", "secret", "dev-B")), GroupApi::kNotInGroup);

    // The removed device knows the password, and the primary's removal names no asking device.
    const HttpResult refused = removeDevice("Family", "secret", "dev-A");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(reason(refused), GroupApi::kRemovedDeviceAsked);
    EXPECT_EQ(result(client().get(group("Family"))), "unavailable");
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-C")), "success") << "other removals go on";

    // One second more than the period, to be past its end and not on it.
    fnd::Clock::advance(GroupApi::kRemovedDeviceSeconds + 1);
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-A")), "success");
    EXPECT_EQ(result(client().get(group("Family"))), "available");
}

TEST_F(GroupApiTest, PrimaryElsewhereDeletesTheGroupAfterARemovedDeviceAsked) {
    makeFamily();
    ASSERT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success");
    localAddress = "127.0.0.7";
    ASSERT_EQ(reason(checkVersion("Family", "secret", "dev-B")), GroupApi::kNotInGroup);
    // The mark belongs to the address that asked. From any other the primary can delete its group
    // at once, without waiting for the period to pass.
    localAddress = "127.0.0.8";
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-A")), "success");
}

TEST_F(GroupApiTest, IdentifiersAndNamesWithControlCharactersAreRefused) {
    makeFamily();
    // The digest fits dev-D, so a join made below can fail only for the field that its case
    // changes.
    const std::string digestOf = wire::GroupDigest::compute("Family", "secret", "dev-D");
    // Takes a valid join and replaces one field. The reason then has to name that very field.
    auto joinWith = [&](const std::string& key, const std::string& value) {
        fnd::Value body = fnd::ValueDict{{"groupName", "Family"}, {"pwd", "secret"},    {"deviceId", "dev-D"},
                                         {"deviceName", "Phone"}, {"digest", digestOf}, {"myVersion", "4.2"}};
        body[key] = value;
        return client().post(group("Family") + "/device/", body);
    };
    auto uploadWith = [&](const std::string& key, const std::string& value) {
        fnd::Value body = fnd::ValueDict{{"groupName", "Family"}, {"pwd", "secret"}, {"deviceId", "dev-B"},
                                         {"payloadData", "p"},    {"uuid", "U-1"},   {"updateType", "Any"}};
        body[key] = value;
        return client().post(group("Family") + "/update", body);
    };
    // A sequence that clears the screen of a terminal. In this test the name hides the fixture's
    // escape(), so the URLs below are written with their percent signs by hand.
    const std::string escape = "\x1b[2J";
    // The text is split because a hex escape takes in all the hex digits that follow: "\x9B31"
    // would be read as a single character. The character takes two bytes in UTF-8, both above the
    // ASCII range, so a check for bytes below 0x20 would miss it.
    const std::string c1 =
        "\xC2\x9B"
        "31m";  // U+009B, a terminal's control sequence introducer
    struct Case {
        const char* name;
        std::function<HttpResult()> send;
        const char* reason;
    } const cases[] = {
        {"device name with an escape", [&] { return joinWith("deviceName", "Phone" + escape); },
         "Missing or invalid field: deviceName"},
        {"device name with a new line", [&] { return joinWith("deviceName", "Phone\nGroup deleted"); },
         "Missing or invalid field: deviceName"},
        {"version with DEL", [&] { return joinWith("myVersion", "4.2\x7F"); }, "Missing or invalid field: myVersion"},
        {"e-mail address with C1",
         [&] {
             return client().post("/sync/v1/group/", fnd::ValueDict{{"groupName", "New"},
                                                                    {"pwd", "x"},
                                                                    {"deviceId", "dev-N"},
                                                                    {"deviceName", "Tablet"},
                                                                    {"passwordEmail", "a@b.org" + c1},
                                                                    {"digest", "0"}});
         },
         "Missing or invalid field: passwordEmail"},
        {"uuid with a tab", [&] { return uploadWith("uuid", "U\t1"); }, "Missing or invalid field: uuid"},
        {"update type with an escape", [&] { return uploadWith("updateType", escape); },
         "Missing or invalid field: updateType"},
        {"device identifier in the body", [&] { return uploadWith("deviceId", "dev-B" + c1); },
         "Missing or invalid field: deviceId"},
        {"device identifier in the query",
         [&] { return client().get(group("Family") + "/update?pwd=secret&deviceId=dev-B%0A&lastUpdateSeq=0"); },
         "Missing or invalid field: deviceId"},
        {"device identifier in the path",
         [&] { return client().del(group("Family") + "/device/dev-C%1B/?pwd=secret"); },
         "Missing or invalid field: deviceId"},
        {"group name with C1", [&] { return client().get(group("Fam" + c1)); }, "Invalid group name"},
        {"change signal's device mark",
         [&] {
             // What a ring carries is sent on to everyone who watches the group, so its device
             // mark is held to the same rule as the stored fields.
             return client().patch("/signal/v1/RmFtaWx5?pwd=secret&deviceId=dev-B",
                                   fnd::ValueDict{{"dev", "dev-B" + escape}});
         },
         "Missing or invalid field: dev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = c.send();
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(reason(r), c.reason);
    }
    // These are the three devices of makeFamily; dev-D is not among them.
    EXPECT_EQ(deviceList("Family", "secret").json().list()->size(), 3u) << "nothing was joined";
}

TEST_F(GroupApiTest, AcknowledgementIsAcceptedFromMembersOnly) {
    makeFamily();
    // Nothing has been uploaded, so 12 lies beyond the end of the log, and it is accepted all the
    // same.
    EXPECT_EQ(result(acknowledge("Family", "secret", "dev-B", 12)), "success");
    // The two refusals differ in one thing each: here the password is right and the device
    // unknown, below the device is known and the password wrong.
    EXPECT_EQ(reason(acknowledge("Family", "secret", "dev-unknown", 12)), GroupApi::kNotInGroup);
    EXPECT_EQ(reason(acknowledge("Family", "wrong", "dev-B", 12)), GroupApi::kWrongPassword);
}

TEST_F(GroupApiTest, RemovedDeviceIsRefusedWithTheReasonThatMakesItLeave) {
    makeFamily();
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-B")), "success") << "a repeated removal";

    // A removed device keeps its row, marked "N", instead of vanishing. That is how a repeated
    // removal can succeed while the removal of a device that never joined is refused.
    EXPECT_EQ(deviceList("Family", "secret").json(),
              fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "Y", "Y"},
                                        fnd::ValueList{"dev-B", "Phone", "N", "N"},
                                        fnd::ValueList{"dev-C", "Phone", "Y", "N"}}));
    // Written out instead of using the constant, so that a change to the wording the devices
    // receive fails here.
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-B")), "Device not in the group");
    EXPECT_EQ(reason(upload("Family", "secret", "dev-B", "U", "p")), "Device not in the group");
    EXPECT_FALSE(download("Family", "secret", "dev-B", 0).json().isList());
    EXPECT_EQ(reason(removeDevice("Family", "secret", "dev-never")), GroupApi::kNotInGroup);

    // Joining again brings it back.
    EXPECT_EQ(result(join("Family", "secret", "dev-B")), "success");
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-B")), "success");
}

TEST_F(GroupApiTest, NewPrimaryRemovesTheOldOne) {
    makeFamily();
    EXPECT_EQ(result(makePrimary("Family", "secret", "dev-C")), "success");
    // Naming dev-C primary takes dev-A out of the group in the same step: it loses both marks, and
    // there is no moment with two primaries to be seen in the list.
    EXPECT_EQ(deviceList("Family", "secret").json(),
              fnd::Value(fnd::ValueList{fnd::ValueList{"dev-A", "Kitchen tablet", "N", "N"},
                                        fnd::ValueList{"dev-B", "Phone", "Y", "N"},
                                        fnd::ValueList{"dev-C", "Phone", "Y", "Y"}}));
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-A")), "Device not in the group");
    EXPECT_EQ(result(makePrimary("Family", "secret", "dev-C")), "success") << "already primary";
    // A removed device can't be made primary; it would have to join again first.
    EXPECT_EQ(reason(makePrimary("Family", "secret", "dev-A")), "Device not in the group");
}

TEST_F(GroupApiTest, PrimaryLeavingDeletesTheGroupAndItsOperations) {
    makeFamily();
    // Leaves an operation behind, so that the empty log at the end means something.
    upload("Family", "secret", "dev-B", "U1", "p1");
    EXPECT_EQ(result(removeDevice("Family", "secret", "dev-A")), "success");
    EXPECT_EQ(result(client().get(group("Family"))), "available");
    // The members that stayed behind are told the same as a removed device.
    EXPECT_EQ(reason(checkVersion("Family", "secret", "dev-B")), "Device not in the group");

    // A new group of the same name starts with an empty log.
    ASSERT_EQ(result(createGroup("Family", "new", "dev-C")), "success");
    ASSERT_EQ(result(join("Family", "new", "dev-D")), "success");
    // dev-D uploaded nothing itself, so the old operation of dev-B would show here if it had
    // outlived the group.
    EXPECT_TRUE(entries(download("Family", "new", "dev-D", 0)).empty());
}

TEST_F(GroupApiTest, InitialDataIsHeldSixtySeconds) {
    fnd::Clock::setManual(1'800'000'000);
    ASSERT_EQ(result(createGroup("Family", "secret", "dev-A")), "success");
    const std::string state = fnd::Base64::encode(std::string("zip bytes"), fnd::Base64::Alphabet::UrlSafe);
    // With the primary alone in the group there is no one to receive the data, so it is refused
    // until a second device has joined.
    EXPECT_EQ(reason(sendState("Family", "secret", "dev-A", state)), GroupApi::kNoSecondary);

    ASSERT_EQ(result(join("Family", "secret", "dev-B")), "success");
    ASSERT_EQ(result(sendState("Family", "secret", "dev-A", state)), "success");
    // After 59 seconds the data is still there; two more make 61, just past the hold.
    fnd::Clock::advance(59);
    const fnd::Value received = receiveState("Family", "secret", "dev-B").json();
    EXPECT_EQ(received["result"].asString(), "success");
    EXPECT_EQ(received["state"].asString(), state);
    fnd::Clock::advance(2);
    EXPECT_EQ(reason(receiveState("Family", "secret", "dev-B")), GroupApi::kNoState);
}

TEST_F(GroupApiTest, InitialDataIsLimitedToTenMegabytes) {
    makeFamily();
    // The limit counts decoded bytes. The text itself is about a third longer: 10,485,760 bytes
    // become 13,981,016 characters with padding. One byte more gives a text of the same length, so
    // the length of the text can't tell the two apart.
    const std::string atLimit = fnd::Base64::encode(std::string(10u << 20, 'z'), fnd::Base64::Alphabet::UrlSafe);
    const std::string overLimit =
        fnd::Base64::encode(std::string((10u << 20) + 1, 'z'), fnd::Base64::Alphabet::UrlSafe);
    EXPECT_EQ(result(sendState("Family", "secret", "dev-A", atLimit)), "success");
    const HttpResult refused = sendState("Family", "secret", "dev-A", overLimit);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(reason(refused), GroupApi::kStateTooLarge);
    // The plus and the slash belong to the standard alphabet; only the URL-safe one is taken.
    EXPECT_EQ(reason(sendState("Family", "secret", "dev-A", "not+base64/")), "Missing or invalid field: deviceState");
    // The refused data has not displaced what was held before it.
    EXPECT_EQ(receiveState("Family", "secret", "dev-B").json()["state"].asString(), atLimit);
}

class HeldInitialDataTest : public GroupApiTest {
protected:
    // A total of three megabytes lets two groups fill it with small data.
    void configure(relay::RelayOptions& o) override { o.heldInitialDataBytes = 3u << 20; }

    // The count is of bytes before encoding, as the limits count them.
    static std::string stateOf(std::size_t bytes) {
        return fnd::Base64::encode(std::string(bytes, 's'), fnd::Base64::Alphabet::UrlSafe);
    }
    // Each group gets two devices, since data from a device alone in its group is refused. Their
    // identifiers carry the group's name, so that the groups share no device.
    void family(const std::string& name) {
        ASSERT_EQ(result(createGroup(name, "secret", "dev-" + name)), "success");
        ASSERT_EQ(result(join(name, "secret", "dev-" + name + "-2")), "success");
    }
};

TEST_F(HeldInitialDataTest, AllGroupsTogetherStayWithinTheTotal) {
    fnd::Clock::setManual(1'800'000'000);
    family("A");
    family("B");
    // A holds two megabytes, so B's two would make four against a total of three. B is refused
    // with 503 and nothing of it is kept. A may then send three, because its earlier two no longer
    // count; after that not even one byte of B fits.
    ASSERT_EQ(result(sendState("A", "secret", "dev-A", stateOf(2u << 20))), "success");
    const HttpResult refused = sendState("B", "secret", "dev-B", stateOf(2u << 20));
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(reason(refused), GroupApi::kHoldFull);
    EXPECT_EQ(reason(receiveState("B", "secret", "dev-B-2")), GroupApi::kNoState);
    // A group's new data replaces its own: only the others' count against it.
    EXPECT_EQ(result(sendState("A", "secret", "dev-A", stateOf(3u << 20))), "success");
    EXPECT_EQ(result(sendState("B", "secret", "dev-B", stateOf(1))), "failure");

    // The hold lasts sixty seconds. Data past it stops counting, even though no one fetched it.
    fnd::Clock::advance(61);  // A's hold is over
    EXPECT_EQ(result(sendState("B", "secret", "dev-B", stateOf(2u << 20))), "success");
    EXPECT_EQ(receiveState("B", "secret", "dev-B-2").json()["state"].asString(), stateOf(2u << 20));
}

TEST_F(GroupApiTest, OperationsInTheReceivedInitialDataAreNotDeliveredAgain) {
    makeFamily();
    upload("Family", "secret", "dev-A", "A1", "A1");  // 1
    upload("Family", "secret", "dev-B", "B1", "B1");  // 2: the primary applies it before sending
    upload("Family", "secret", "dev-A", "A2", "A2");  // 3
    upload("Family", "secret", "dev-C", "C1", "C1");  // 4: not yet applied by the primary
    const std::string state = fnd::Base64::encode(std::string("primary ledger"), fnd::Base64::Alphabet::UrlSafe);
    // The service can be certain only that the sender's own operations up to this moment, 1 and 3,
    // are in the state it sends.
    ASSERT_EQ(result(sendState("Family", "secret", "dev-A", state)), "success");
    upload("Family", "secret", "dev-A", "A3", "A3");  // 5: after the state
    ASSERT_EQ(result(receiveState("Family", "secret", "dev-B")), "success");

    // The received ledger says lastUpdateSeq 2 (the primary had applied B1): A2 is in the state,
    // C1 and A3 are not.
    EXPECT_EQ(payloads(download("Family", "secret", "dev-B", 2)), (std::vector<std::string>{"C1", "A3"}));
    // A device that did not receive the state still gets everything.
    EXPECT_EQ(payloads(download("Family", "secret", "dev-C", 0)), (std::vector<std::string>{"A1", "B1", "A2", "A3"}));
}

TEST_F(GroupApiTest, TheLogHoldsTheAskingDevicesOwnOperationsWithTheirUuids) {
    makeFamily();
    upload("Family", "secret", "dev-A", "uuid-a1", "A1");  // 1
    upload("Family", "secret", "dev-B", "uuid-b1", "B1");  // 2
    upload("Family", "secret", "dev-A", "uuid-a2", "A2");  // 3
    // The log too starts after the given number, so 1 leaves out A1. Unlike a download it holds
    // dev-A's own A2, and the uuid in third place lets a device recognise its own uploads.
    const fnd::Value log = download("Family", "secret", "dev-A", 1, "log").json();
    const fnd::Value want = fnd::ValueList{fnd::ValueList{2, "B1", "uuid-b1"}, fnd::ValueList{3, "A2", "uuid-a2"}};
    EXPECT_EQ(log, want);
    EXPECT_EQ(payloads(download("Family", "secret", "dev-A", 0)), std::vector<std::string>{"B1"})
        << "a download still leaves them out";
    EXPECT_EQ(reason(download("Family", "wrong", "dev-A", 0, "log")), GroupApi::kWrongPassword);

    // A device that received B's initial data is not sent B's operations again, but its log holds them.
    const std::string state = fnd::Base64::encode(std::string("ledger"), fnd::Base64::Alphabet::UrlSafe);
    // dev-B is not the primary, yet its data is accepted, and the operations left out afterwards
    // are dev-B's.
    ASSERT_EQ(result(sendState("Family", "secret", "dev-B", state)), "success");
    ASSERT_EQ(result(receiveState("Family", "secret", "dev-C")), "success");
    // B1 is the sender's own from before its state, so dev-C isn't sent it. A1 and A2 come from
    // another device and are still delivered.
    EXPECT_EQ(payloads(download("Family", "secret", "dev-C", 0)), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(payloads(download("Family", "secret", "dev-C", 0, "log")), (std::vector<std::string>{"A1", "B1", "A2"}));
}

TEST_F(GroupApiTest, ADeviceNeverReadsAnotherGroupsOperations) {
    makeFamily();
    ASSERT_EQ(result(createGroup("Neighbours", "theirs", "dev-N")), "success");
    ASSERT_EQ(result(join("Neighbours", "theirs", "dev-M")), "success");
    upload("Family", "secret", "dev-A", "F1", "family op");
    upload("Neighbours", "theirs", "dev-N", "N1", "neighbour op");
    // A uuid identifies an operation only within its group. If it counted across groups, this
    // upload would be taken for a repeat of the family's and be lost to the neighbours.
    upload("Neighbours", "theirs", "dev-N", "F1", "same uuid, other group");

    EXPECT_EQ(payloads(download("Neighbours", "theirs", "dev-M", 0)),
              (std::vector<std::string>{"neighbour op", "same uuid, other group"}));
    EXPECT_EQ(payloads(download("Family", "secret", "dev-B", 0)), (std::vector<std::string>{"family op"}));
    // Another group's password, or a member of another group, gets nothing.
    EXPECT_EQ(reason(download("Family", "theirs", "dev-M", 0)), GroupApi::kWrongPassword);
    // The password is right this time, so what stops dev-M is that it belongs to another group.
    EXPECT_EQ(reason(download("Family", "secret", "dev-M", 0)), GroupApi::kNotInGroup);
    EXPECT_EQ(reason(receiveState("Family", "theirs", "dev-N")), GroupApi::kWrongPassword);
}

TEST_F(GroupApiTest, RestartKeepsGroupsDevicesAndTheLog) {
    makeFamily();
    upload("Family", "secret", "dev-A", "U1", "before");
    restartService();
    EXPECT_EQ(result(checkVersion("Family", "secret", "dev-B")), "success");
    // The uuid is recognised across the restart: the change isn't stored twice, and the next
    // upload gets number 2.
    EXPECT_EQ(result(upload("Family", "secret", "dev-A", "U1", "before")), "success");
    upload("Family", "secret", "dev-A", "U2", "after");
    EXPECT_EQ(entries(download("Family", "secret", "dev-B", 0)),
              (std::vector<std::pair<long long, std::string>>{{1, "before"}, {2, "after"}}));
}

TEST_F(GroupApiTest, StoreHoldsNoPasswordAndNoAddress) {
    ASSERT_EQ(result(createGroup("Family", "unguessable-Pa55word", "dev-A")), "success");
    // An address used for this join alone, so that finding it in the files could only mean that
    // the member's address was stored.
    localAddress = "127.0.9.87";
    ASSERT_EQ(result(join("Family", "unguessable-Pa55word", "dev-B")), "success");
    // The service is stopped first, so that nothing is still being written while the files are
    // read.
    server->stop();
    std::string everything;
    // Searches every file in the directory as raw bytes, so a journal beside the database is
    // covered as well.
    for (const std::string& name : fnd::Files::list(dataDir.path()))
        everything += fnd::Files::read(fnd::Files::join(dataDir.path(), name)).value_or("");
    // A text that is known to be stored must be found. Without this check the two absences below
    // would also pass if the files were empty or could not be read.
    EXPECT_NE(everything.find("family@example.org"), std::string::npos) << "the store was read";
    EXPECT_EQ(everything.find("unguessable-Pa55word"), std::string::npos);
    EXPECT_EQ(everything.find("127.0.9.87"), std::string::npos) << "a member's address is kept as a key";
}

}  // namespace
}  // namespace relaytest
