/*
 * Exercises the sync layer against a real SQLite ledger. Most tests encode operations as payload
 * text, pair each with a sequence number and hand the list to DbSync::applyDownloadedBatch. They
 * then read the result back from the tables, from the stored lastUpdateSeq and from the line
 * SyncStatus shows for changes not applied. The others cover the device identifier and its file,
 * the outgoing queue, the dispatch table and the device list. Database, identifier file, the
 * identifier kept in memory and the alert hooks are shared state, so a test that alters them has
 * to put them into a known state first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "SyncTestSupport.h"
#include "support/BackupRoundTrip.h"

namespace {

using namespace synctest;

class DbSyncTest : public SyncTest {
protected:
    // The hooks go first, because the installed closure holds a pointer to this fixture.
    // GoogleTest destroys the fixture after each test, and an alert shown later would write into a
    // vector that no longer exists.
    void TearDown() override {
        LedgerHooks::reset();
        SyncTest::TearDown();
    }
    static std::string deviceFile() { return fnd::Files::documentsPath("Device.uuid"); }
    std::vector<LedgerHooks::Alert> alerts;
    // Must run before the call that may show an alert. Each alert is copied into the vector
    // together with its answer callback, so a test can press a button later by calling that
    // callback with the button's index.
    void captureAlerts() {
        LedgerHooks::Hooks hooks;
        hooks.showAlert = [this](const LedgerHooks::Alert& a) { alerts.push_back(a); };
        LedgerHooks::install(std::move(hooks));
    }
};

// Holds just the two fields the tests here share; the caller adds those its operation needs. A
// test for a missing field can therefore leave it out or erase it.
fnd::Value operation(const std::string& name, const std::string& deviceId) {
    fnd::Value op;
    op["Operation"] = name;
    op["deviceId"] = deviceId;
    return op;
}

TEST_F(DbSyncTest, DeviceIdKeyOfAnIdentifier) {
    // Counted first, so the test can tell that neither the empty identifier nor "0" leaves a row
    // behind. Both answer key 0, which no stored device gets: the real keys below are expected to
    // be greater.
    int before = number("SELECT count(*) FROM DeviceInfo;");
    EXPECT_EQ(DbSync::getDeviceIdKey(""), 0);
    EXPECT_EQ(DbSync::getDeviceIdKey("0"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM DeviceInfo;"), before) << "no row for an empty identifier";

    int first = DbSync::getDeviceIdKey("NEW-DEVICE");
    EXPECT_GT(first, 0);
    EXPECT_EQ(DbSync::getDeviceIdKey("NEW-DEVICE"), first);
    EXPECT_EQ(value(fnd::format("SELECT deviceId FROM DeviceInfo WHERE key = %d;", first)), "NEW-DEVICE");

    // The quote and the SQL text have to be treated as plain data in both the insert and the
    // lookup. If only the insert did so, the second call would not find the row and would not
    // return the same key.
    int quoted = DbSync::getDeviceIdKey("it's'; DROP TABLE DeviceInfo; --");
    EXPECT_GT(quoted, first);
    EXPECT_EQ(DbSync::getDeviceIdKey("it's'; DROP TABLE DeviceInfo; --"), quoted);

    EXPECT_EQ(DbSync::getDeviceIdKey(DbSync::getDeviceID()),
              number(fnd::format("SELECT key FROM DeviceInfo WHERE deviceId = '%@';", DbSync::getDeviceID())));
}

TEST_F(DbSyncTest, IdentifierIsReadOnceFromTheDeviceFile) {
    fnd::Files::remove(deviceFile());
    // Removing the file is not enough: getDeviceID keeps the identifier in memory after its first
    // use, so that copy has to be dropped too before the fallback can show.
    DeviceIdentity::forgetDeviceIDForTests();
    EXPECT_FALSE(DbSync::checkDeviceID());
    EXPECT_EQ(DbSync::getDeviceID(), DeviceUID::uid()) << "without the file, the kept device identifier";

    // The call above has put the fallback identifier in memory. Without forgetting it again, the
    // file written next would not be read.
    DeviceIdentity::forgetDeviceIDForTests();
    fnd::Value file;
    file["uuid"] = "FROM-THE-FILE";
    ASSERT_TRUE(fnd::PropertyList::write(deviceFile(), file));
    EXPECT_TRUE(DbSync::checkDeviceID());
    EXPECT_EQ(DbSync::getDeviceID(), "FROM-THE-FILE");

    // Writes the file but leaves the identifier in memory alone, so one run keeps a single
    // identity from start to end. The two checks below look at memory and file separately.
    EXPECT_TRUE(DbSync::setDeviceID("WRITTEN-LATER"));
    EXPECT_EQ(DbSync::getDeviceID(), "FROM-THE-FILE") << "until the next start";
    EXPECT_EQ(fnd::PropertyList::read(deviceFile()).value()["uuid"], fnd::Value("WRITTEN-LATER"));
    // The identifier in memory belongs to the process, not to the fixture. Forgetting it keeps
    // FROM-THE-FILE out of the tests that run afterwards.
    DeviceIdentity::forgetDeviceIDForTests();
}

TEST_F(DbSyncTest, MissingDeviceFileIsSettledFromTheOnlyDevice) {
    // Emptied first so that the row inserted next is the only candidate. With one device that has
    // an identifier there is nothing to ask, and it is written to the file without an alert.
    run("DELETE FROM DeviceInfo;");
    run("INSERT INTO DeviceInfo(deviceId, deviceName, isActive) VALUES('ONLY-ONE', 'Phone', 'Y');");
    fnd::Files::remove(deviceFile());
    captureAlerts();
    DbSync::updateDeviceIdIfNeeded();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(fnd::PropertyList::read(deviceFile()).value()["uuid"], fnd::Value("ONLY-ONE"));
}

TEST_F(DbSyncTest, TheOnlyDeviceWithoutAnIdentifierSettlesNothing) {
    run("DELETE FROM DeviceInfo;");
    // The row names no deviceId, so there is no value to write, and checkDeviceID must go on
    // reporting the file as missing rather than find one with an empty identifier.
    run("INSERT INTO DeviceInfo(deviceName, isActive) VALUES('Phone', 'Y');");
    fnd::Files::remove(deviceFile());
    DbSync::updateDeviceIdIfNeeded();
    EXPECT_FALSE(DbSync::checkDeviceID());
}

TEST_F(DbSyncTest, SeveralDevicesAskWhichOneThisIs) {
    const std::string before = DbSync::getDeviceID();
    run("DELETE FROM DeviceInfo;");
    // Two of the four rows may be offered: ID-X is inactive and ID-U has no name to put on a
    // button. The doubled quote is SQL's way of writing one, so the button reads Anna's phone.
    run("INSERT INTO DeviceInfo(deviceId, deviceName, isActive) VALUES('ID-A', 'Anna''s phone', 'Y'), "
        "('ID-X', 'Old', 'N'), ('ID-U', NULL, 'Y'), ('ID-B', 'Tablet', 'Y');");
    fnd::Files::remove(deviceFile());
    captureAlerts();
    DbSync::updateDeviceIdIfNeeded();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Please identify this device");
    ASSERT_TRUE(alerts[0].answer) << "the identify alert answers DbSync::alertView";
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Anna's phone", "Tablet"}));
    EXPECT_FALSE(DbSync::checkDeviceID());

    // Copied out of the vector because answering pushes a second alert onto it. That push may
    // reallocate the storage and destroy the callback while it is still running.
    const auto answer = alerts[0].answer;  // the answer shows the next alert
    // Index 1 counts the buttons, not the table rows: the offered devices are ID-A and ID-B, so it
    // means Tablet and the file gets ID-B. Counting rows would have picked ID-X.
    answer(1);
    EXPECT_EQ(fnd::PropertyList::read(deviceFile()).value()["uuid"], fnd::Value("ID-B"));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "Device Name set to Tablet");
    EXPECT_EQ(alerts[1].buttons, std::vector<std::string>{"OK"});
    // The answer changes only the file; the identifier already in memory stays in use for the rest
    // of the run.
    EXPECT_EQ(DbSync::getDeviceID(), before);

    // Were the choices still held, index 0 would select ID-A and overwrite the file. A late or
    // repeated answer has to change nothing.
    DbSync::alertView(0);  // the choices are gone after an answer
    EXPECT_EQ(fnd::PropertyList::read(deviceFile()).value()["uuid"], fnd::Value("ID-B"));
}

TEST_F(DbSyncTest, NothingToChooseShowsNothing) {
    run("DELETE FROM DeviceInfo;");
    // Two rows, so the shortcut for a single device does not apply, yet neither can be offered:
    // one is inactive, the other nameless. An alert without buttons could not be answered, so none
    // is shown.
    run("INSERT INTO DeviceInfo(deviceId, deviceName, isActive) VALUES('ID-A', 'Old', 'N'), ('ID-B', NULL, 'Y');");
    fnd::Files::remove(deviceFile());
    captureAlerts();
    DbSync::updateDeviceIdIfNeeded();
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(DbSync::checkDeviceID());
}

TEST_F(DbSyncTest, QueuedOperationIsStoredEncodedWithItsOwnUuid) {
    SyncOperation op("AddPayee");
    // The non-ASCII letters and the apostrophe have to survive encoding, the SQL insert and
    // decoding; the comparison of ops[0] with the original dictionary below proves the whole way
    // round.
    op.setText("deviceId", "D").setInt("deviceKey", 3).setText("payeeName", "Zoë's caf\xc3\xa9");
    ASSERT_TRUE(DbSync::queueUpdate(op.dictionary(), "Any"));
    ASSERT_TRUE(DbSync::queueUpdate(SyncOperation("DeletePayee").dictionary(), "Any"));

    EXPECT_EQ(column("SELECT updateType FROM SyncUpdate ORDER BY key;"), (std::vector<std::string>{"Any", "Any"}));
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0], op.dictionary());
    EXPECT_EQ(ops[1]["Operation"], fnd::Value("DeletePayee"));
    auto uuids = column("SELECT uuid FROM SyncUpdate ORDER BY key;");
    // Uppercase hexadecimal in groups of 8-4-4-4-12. The match covers the whole string, so braces
    // or lowercase letters around or in it would fail.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& uuid : uuids) EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
    EXPECT_NE(uuids[0], uuids[1]);
}

TEST_F(DbSyncTest, DispatchTableNamesAll45OperationsOnce) {
    const auto& table = DbSync::dispatchTable();
    // The table is a sequence of pairs and could hold a name twice. The set drops duplicates, so
    // equal sizes of 45 prove that each name occurs once.
    std::set<std::string> names;
    for (const auto& [name, entry] : table) names.insert(name);
    EXPECT_EQ(table.size(), 45u);
    EXPECT_EQ(names.size(), 45u);
    for (const auto& [name, entry] : table) EXPECT_NE(entry, nullptr) << name << " has no apply entry";
    // Checks one row for its exact function, since a non-null entry alone would not reveal two
    // operations with swapped handlers.
    const auto oneBudget =
        std::find_if(table.begin(), table.end(), [](const auto& row) { return row.first == "PerformSetOneBudget"; });
    ASSERT_NE(oneBudget, table.end());
    EXPECT_EQ(oneBudget->second, &BudgetSync::processSetOneBudget);
}

TEST_F(DbSyncTest, BatchSkipsOldNumbersAndStoresEveryHandledOne) {
    // Sets the starting point for the numbers below: 9 and 10 count as applied already, 11 is the
    // first to be handled.
    run("UPDATE SyncInfo SET lastUpdateSeq = 10;");
    fnd::Value add = operation("AddCategory", kRemote);
    add["deviceKey"] = 4;
    add["categoryName"] = "Old";
    add["iconName"] = "i.png";
    fnd::Value newer = add;
    newer["categoryName"] = "New";

    fnd::ValueList batch;
    batch.push_back(entry(9, *SyncOperation::encode(add)));     // already applied
    batch.push_back(entry(10, *SyncOperation::encode(add)));    // already applied
    batch.push_back(entry(11, *SyncOperation::encode(newer)));  // applied
    batch.push_back(entry(12, *SyncOperation::encode(operation("NoSuchOperation", kRemote))));
    batch.push_back(entry(13, "not a payload"));
    // Built with two elements and cut to one on the next line, so the batch also holds an entry
    // without a payload. It must neither stop the batch nor alter the stored number, which ends at
    // 13.
    batch.push_back(entry("bad", nullptr));
    batch.back().list()->pop_back();  // an entry of one element
    DbSync::applyDownloadedBatch(batch);
    EXPECT_EQ(column("SELECT name FROM Category WHERE deviceKey = 4 AND name IN ('Old', 'New');"),
              std::vector<std::string>{"New"});
    // Entries 12 and 13 change no category but still move the number on. Otherwise an unknown
    // operation or an unreadable payload would be fetched and tried again with each download.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 13);

    DbSync::applyDownloadedBatch(batch);  // all at or below the stored number
    EXPECT_EQ(number("SELECT count(*) FROM Category WHERE name = 'New';"), 1);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 13);
}

TEST_F(DbSyncTest, APayloadNested30000DeepIsRefusedAndTheBatchGoesOn) {
    // Valid JSON, but 30000 arrays deep: a parser that recurses without a limit could exhaust the
    // stack here. The text is compressed and encoded by hand below, and the second entry shows
    // that the batch survives the refusal.
    const std::string deep =
        "{\"Operation\":\"AddCategory\",\"x\":" + std::string(30000, '[') + std::string(30000, ']') + "}";
    fnd::Value add = operation("AddCategory", kRemote);
    add["deviceKey"] = 5;
    add["categoryName"] = "After";
    add["iconName"] = "i.png";
    fnd::ValueList batch;
    batch.push_back(entry(1, fnd::Base64::encode(fnd::Compression::compress(deep), fnd::Base64::Alphabet::UrlSafe)));
    batch.push_back(entry(2, *SyncOperation::encode(add)));
    testing::internal::CaptureStderr();
    DbSync::applyDownloadedBatch(batch);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Couldn't decode payload (1)"), std::string::npos);
    EXPECT_EQ(number("SELECT count(*) FROM Category WHERE name = 'After';"), 1);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
}

TEST_F(DbSyncTest, TheDeviceListIsLoggedWhenItChangesOnly) {
    // One entry as the list carries it: identifier, name, active flag and a further flag that is Y
    // for PEER-1 alone. The log prints the four in that order.
    auto device = [](const char* id, const char* name, const char* active) {
        return fnd::Value(fnd::ValueList{id, name, active, std::string(id) == "PEER-1" ? "Y" : "N"});
    };
    // Captures what a single storeDeviceList call logs. The calls build on each other, since each
    // compares its list with the rows the previous one stored.
    auto logOf = [](const fnd::ValueList& list) {
        testing::internal::CaptureStderr();
        DbSync::storeDeviceList(list);
        return testing::internal::GetCapturedStderr();
    };
    const fnd::ValueList two{device("PEER-1", "Kitchen", "Y"), device("PEER-2", "Phone", "Y")};
    EXPECT_EQ(logOf(two), "PEER-1 Kitchen Y Y\nPEER-2 Phone Y N\n");
    EXPECT_EQ(logOf(two), "") << "the same list again, as every poll fetches it";
    EXPECT_EQ(logOf({device("PEER-1", "Kitchen", "Y"), device("PEER-2", "Anna's phone", "Y")}),
              "PEER-2 Anna's phone Y N\n");
    // PEER-2 is missing from this list, so its row is kept but turned inactive, and that change is
    // logged with N as its active flag. The count below then finds PEER-1 as the only active
    // device.
    EXPECT_EQ(logOf({device("PEER-1", "Kitchen", "Y")}), "PEER-2 Anna's phone N N\n") << "no longer listed";
    EXPECT_EQ(number("SELECT count(*) FROM DeviceInfo WHERE isActive = 'Y';"), 1);
}

// A complete payee addition: the optional-looking texts are present but empty, so a test that
// spoils one field knows that field to be the cause of the refusal.
fnd::Value addPayee(int deviceKey, const std::string& name) {
    fnd::Value op = operation("AddPayee", kRemote);
    op["deviceKey"] = deviceKey;
    op["payeeName"] = name;
    op["accountNumber"] = "";
    op["phoneNumber"] = "";
    op["webURL"] = "";
    return op;
}

TEST_F(DbSyncTest, AnOperationThatFailsItsChecksIsSkippedAndCounted) {
    // Text holding a NUL character would reach SQLite cut short: it fails the checks like a missing field.
    const std::string withNul("Bob\0's", 7);
    fnd::Value nulInName = addPayee(1, withNul);
    fnd::Value nulInIdentifier = addPayee(2, "Ann");
    nulInIdentifier["deviceId"] = std::string("REMOTE\0X", 8);
    fnd::Value missingName = addPayee(3, "");
    // Erases the key itself, because a field that is absent is a different case from one that is
    // present and empty.
    missingName.dict()->erase("payeeName");
    // The operations get the numbers 1 to 4. Three are refused and only Carol is stored, yet the
    // number has to reach 4.
    receive({nulInName, nulInIdentifier, missingName, addPayee(4, "Carol")}, 1);
    EXPECT_EQ(column("SELECT name FROM Payee WHERE deviceKey BETWEEN 1 AND 4;"), std::vector<std::string>{"Carol"});
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 4);
    // The origins of the records refused, as their senders named them, come back from a backup.
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

// A payload as a peer of another make may send it: its JSON text as it stands.
std::string payloadOf(const std::string& json) {
    return fnd::Base64::encode(fnd::Compression::compress(json), fnd::Base64::Alphabet::UrlSafe);
}

// Takes the operation by value, so the caller's copy keeps its sender and can be used again in the
// same batch.
fnd::Value from(fnd::Value op, const std::string& deviceId) {
    op["deviceId"] = deviceId;
    return op;
}

// A second sender besides kRemote, needed to show that the advice names the device of the last
// failed change and not of the first.
const std::string kAttic = "A1B2C3D4-0000-4000-8000-0000000A771C";

// Every received change that could not be applied is counted, decodable or not, with the device
// that sent the last; only changes this version does not know call for an update.
TEST_F(DbSyncTest, EveryChangeNotAppliedIsCountedAndTheAdviceFollowsItsCause) {
    run("INSERT INTO DeviceInfo (deviceId, deviceName) VALUES ('" + kRemote + "', 'Kitchen'), ('" + kAttic +
        "', 'Attic');");
    // Lets a well-formed payee pass all checks and fail only in SQLite. RAISE(ABORT) undoes the
    // statement that fired the trigger but leaves the surrounding transaction open.
    run("CREATE TRIGGER refuse BEFORE INSERT ON Payee WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    fnd::Value huge = operation("AddIncome", kRemote);
    huge["deviceKey"] = 1;
    // Below the largest double, about 1.8e308, so the amount is finite and can be encoded, unlike
    // the NaN and Infinity texts below. It has to be refused when it is applied.
    huge["amount"] = 1e308;
    fnd::Value missingName = addPayee(2, "");
    missingName.dict()->erase("payeeName");
    const fnd::Value unknown = operation("AddPiggyBank", kRemote);
    const std::string nanAmount = "{\"Operation\":\"AddIncome\",\"amount\":NaN,\"deviceId\":\"" + kRemote + "\"}";
    const std::string infiniteAmount =
        "{\"Operation\":\"AddIncome\",\"amount\":Infinity,\"deviceId\":\"" + kRemote + "\"}";
    // A signed 64-bit integer ends at 19 digits, so this key of 30 fits none. As with NaN and
    // Infinity, the expected line still names Kitchen: the sender has to be found even though the
    // payload does not decode.
    const std::string longKey =
        "{\"Operation\":\"DeletePayee\",\"deviceId\":\"" + kRemote + "\",\"deviceKey\":123456789012345678901234567890}";
    struct Case {
        const char* name;
        std::vector<fnd::Value> payloads;  // each an operation, or a payload text as it stands
        std::optional<std::string> line;
    };
    const std::string count2 = "2 changes from your family could not be applied on this device";
    const std::string count1 = "1 change from your family could not be applied on this device";
    // In the mixed case, four payloads fail: an unknown operation and a huge amount from Kitchen,
    // then an unknown operation and a name with a NUL from Attic. That gives a count of 4, Attic
    // as the last sender and 2 unknown ones. The final case repeats an addition already stored,
    // which is no loss and yields no line.
    const Case cases[] = {
        {"two amounts of 1e308", {huge, huge}, count2 + "; the last came from Kitchen."},
        {"payloads that do not decode: NaN, Infinity, a 30-digit integer",
         {payloadOf(nanAmount), payloadOf(infiniteAmount), payloadOf(longKey)},
         "3 changes from your family could not be applied on this device; the last came from Kitchen."},
        {"a field its apply entry refuses", {missingName}, count1 + "; the last came from Kitchen."},
        {"a write that fails", {addPayee(3, "refused")}, count1 + "; the last came from Kitchen."},
        {"a payload that names no sender", {fnd::Value("not a payload")}, count1 + "."},
        {"an operation this version does not know",
         {unknown},
         count1 + "; the last came from Kitchen. This version of Brivane does not know it: update Brivane on this "
                  "device."},
        {"operations this version does not know and broken ones, the last from another device",
         {unknown, huge, from(unknown, kAttic), from(addPayee(4, std::string("a\0b", 3)), kAttic)},
         "4 changes from your family could not be applied on this device; the last came from Attic. 2 of them are "
         "unknown to this version of Brivane: update Brivane on this device."},
        {"changes applied, or an addition already stored", {addPayee(5, "Ann"), addPayee(5, "Ann")}, std::nullopt},
    };
    // Runs on across the cases because they share one database: a number at or below the stored
    // one would be skipped. The first case uses 1 and 2, so the second starts at 3.
    int seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the count left by the case before, so each expected line speaks of its own
        // payloads only.
        SyncStatus::forgetGroup();
        fnd::ValueList batch;
        for (const fnd::Value& payload : c.payloads)
            batch.push_back(entry(seq++, payload.isString() ? payload : fnd::Value(*SyncOperation::encode(payload))));
        EXPECT_TRUE(DbSync::applyDownloadedBatch(batch));
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1) << "each handled, and the batch goes on";
        EXPECT_EQ(SyncStatus::unappliedLine(), c.line);
    }
}

// A change is counted once, when the batch that holds it is stored: not again when the batch is
// applied a second time with a savepoint per write, and not before the batch's number is stored.
TEST_F(DbSyncTest, AChangeNotAppliedIsCountedOnceItsBatchIsStored) {
    run("INSERT INTO DeviceInfo (deviceId, deviceName) VALUES ('" + kRemote + "', 'Kitchen');");
    receive({addPayee(1, "first"), addPayee(2, "second")}, 1);
    run("INSERT INTO Bill(payeeKey, billType) SELECT key, 0 FROM Payee WHERE name = 'second';");
    run("CREATE TRIGGER keepBills BEFORE DELETE ON Bill BEGIN SELECT RAISE(ABORT, 'no'); END;");
    fnd::Value deleteSecond = operation("DeletePayee", kRemote);
    deleteSecond["deviceKey"] = 2;
    // The name with the NUL fails its checks, then the deletion fails in SQLite and sends the
    // batch through a second pass. Counted on each pass, the refused name would make the total 3
    // instead of 2.
    receive({addPayee(3, std::string("a\0b", 3)), deleteSecond}, 3);
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'second';"), 1) << "the deletion was undone whole";
    EXPECT_EQ(SyncStatus::unappliedLine(),
              "2 changes from your family could not be applied on this device; the last came from Kitchen.");

    SyncStatus::forgetGroup();
    // Lets everything in the batch run except the final storing of its number, which rolls the
    // batch back. The count has to go with it, or the later retry would count the same change
    // twice.
    run("CREATE TRIGGER refuse BEFORE UPDATE OF lastUpdateSeq ON SyncInfo BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const fnd::ValueList batch{entry(5, *SyncOperation::encode(addPayee(5, std::string("c\0d", 3))))};
    EXPECT_FALSE(DbSync::applyDownloadedBatch(batch));
    EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt) << "the batch comes again";
    run("DROP TRIGGER refuse;");
    EXPECT_TRUE(DbSync::applyDownloadedBatch(batch));
    EXPECT_EQ(SyncStatus::unappliedLine(),
              "1 change from your family could not be applied on this device; the last came from Kitchen.");
}

// A change that needs a record whose own change could not be applied - a subcategory in a refused
// category, an edit of that subcategory - is counted too; the count is kept in the ledger and
// outlives a restart, until the device leaves its group.
TEST_F(DbSyncTest, ChangesThatNeedARefusedRecordAreCountedAndTheCountOutlivesARestart) {
    run("INSERT INTO DeviceInfo (deviceId, deviceName) VALUES ('" + kRemote + "', 'Kitchen');");
    fnd::Value category = operation("AddCategory", kRemote);
    category["deviceKey"] = 5;
    // The NUL gets the category refused, so the record that the two operations below refer to by
    // sender and key 5 never exists.
    category["categoryName"] = std::string("Ki\0ds", 5);
    category["iconName"] = "kids.png";
    fnd::Value sub = operation("AddSubCategory", kRemote);
    sub["deviceKey"] = 6;
    sub["categoryDeviceId"] = kRemote;
    sub["categoryDeviceKey"] = 5;
    sub["subcategoryName"] = "Toys";
    sub["iconName"] = "toys.png";
    // Keeps key 6 of the subcategory, so this edit depends on an addition that itself failed. The
    // three failures are thus one cause and two consequences, which is what the line reports; Ann
    // needs neither and is stored.
    fnd::Value renamed = sub;
    renamed["Operation"] = "UpdateSubCategory";
    renamed["subcategoryName"] = "Games";
    receive({category, sub, renamed, addPayee(7, "Ann")}, 1);
    EXPECT_EQ(number("SELECT count(*) FROM SubCategory WHERE name IN ('Toys', 'Games');"), 0);
    const std::string line =
        "3 changes from your family could not be applied on this device; the last came from Kitchen. 2 of them "
        "needed changes that could not be applied.";
    EXPECT_EQ(SyncStatus::unappliedLine(), line);

    // Stands for the restart: the next call has to open the ledger again and find the count there.
    Utilities::closeDataBase();
    EXPECT_EQ(SyncStatus::unappliedLine(), line) << "after a restart";
    SyncStatus::forgetGroup();
    EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt);
}

TEST_F(DbSyncTest, AWriteThatFailsForAPassingReasonStopsTheBatchUntilTheNextDownload) {
    sqlite3* other = nullptr;
    struct Obstacle {
        const char* name;
        std::function<void()> raise;
        std::function<void()> lift;
    };
    // The page limit set to the present page count makes SQLite fail as soon as it needs a new
    // page. The second connection's exclusive transaction keeps the first from writing. Both
    // failures pass, unlike a refused record, so the batch must stop instead of skipping the
    // change.
    const Obstacle obstacles[] = {
        {"a full disk: the database may grow no further",
         [] { run("PRAGMA max_page_count = " + value("PRAGMA page_count;") + ";"); },
         [] { run("PRAGMA max_page_count = 1073741823;"); }},
        {"a database that another connection holds locked",
         [&] {
             ASSERT_EQ(sqlite3_open(db::databasePath().c_str(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
         },
         [&] {
             sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         }},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        // Each obstacle starts with an empty ledger, so the numbers can begin at 1 again.
        openFreshDatabase();
        // Long notes need pages of their own.
        fnd::Value withLongNotes = addPayee(2, "Bo");
        // A short row might fit into free space on an existing page, and the page limit would then
        // not be felt.
        withLongNotes["notesString"] = std::string(10000, 'x');
        const std::vector<fnd::Value> ops{addPayee(1, "Ann"), withLongNotes, addPayee(3, "Cy")};
        fnd::ValueList batch;
        for (int i = 0; i < 3; ++i) batch.push_back(entry(i + 1, *SyncOperation::encode(ops[i])));
        // Stores number 1 before the obstacle is raised. The full batch then skips its first entry
        // and meets the obstacle at the second.
        ASSERT_TRUE(DbSync::applyDownloadedBatch({batch[0]}));

        obstacle.raise();
        EXPECT_FALSE(DbSync::applyDownloadedBatch(batch));
        // Lifted before the checks, since queries on the ledger's own connection could be blocked
        // as well while the other holds its lock.
        obstacle.lift();
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 1) << "the failed operation stays unhandled";
        EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE deviceKey IN (2, 3);"), 0) << "and the batch stopped there";

        EXPECT_TRUE(DbSync::applyDownloadedBatch(batch));  // the same batch, downloaded again
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 3);
        EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt) << "a write that failed for a while is no lost change";
        EXPECT_EQ(column("SELECT deviceKey FROM Payee WHERE deviceKey BETWEEN 1 AND 3 ORDER BY deviceKey;"),
                  (std::vector<std::string>{"1", "2", "3"}));
    }
}

TEST_F(DbSyncTest, UnknownSenderGetsADeviceRowBeforeItsOperationIsApplied) {
    const std::string neverSeen = "5EE0A000-0000-4000-8000-000000000001";
    fnd::Value op = operation("AddPayee", neverSeen);
    op["deviceKey"] = 8;
    op["payeeName"] = "Shop";
    op["accountNumber"] = "";
    op["phoneNumber"] = "";
    op["webURL"] = "";
    receive({op}, 1);
    // The payee refers to its sender through this key, so the device row has to exist before the
    // operation is applied; the query below finds the payee under it.
    int key = number("SELECT key FROM DeviceInfo WHERE deviceId = '" + neverSeen + "';");
    EXPECT_GT(key, 0);
    EXPECT_EQ(value(fnd::format("SELECT name FROM Payee WHERE deviceIdKey = %d AND deviceKey = 8;", key)), "Shop");
}

// Each received row is written once, with its origin key in it, and the batch's number once: an
// update of a row just inserted, or a number stored again, shows as a further changed row.
TEST_F(DbSyncTest, AReceivedBatchWritesEachRowOnceAndItsNumberOnce) {
    // Creates the sender's device row ahead of the measurement, so that insert does not appear in
    // the difference taken below.
    receive({addPayee(1, "Known sender")}, 1);
    sqlite3* handle = Utilities::theDateBase();
    // SQLite counts each inserted, updated or deleted row since the connection was opened, so only
    // the difference between two readings tells what one batch wrote.
    const int before = sqlite3_total_changes(handle);
    fnd::Value unknown = operation("NoSuchOperation", kRemote);
    receive({addPayee(2, "Ann"), addPayee(3, "Bob"), unknown}, 2);
    EXPECT_EQ(sqlite3_total_changes(handle) - before, 2 + 1 + 1) << "two rows, one number, one change counted";
    EXPECT_EQ(column("SELECT name || '|' || deviceKey FROM Payee WHERE deviceKey > 1 ORDER BY key;"),
              (std::vector<std::string>{"Ann|2", "Bob|3"}));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 4);
}

TEST_F(DbSyncTest, GroupStatusAndPermissions) {
    EXPECT_FALSE(SyncServer::isInAGroup());
    joinGroup();
    EXPECT_TRUE(SyncServer::isInAGroup());
    EXPECT_FALSE(SyncServer::amIPrimary());
    // Being in a group does not make a device primary; the flag on its own DeviceInfo row does,
    // and the change is seen without a restart.
    run(fnd::format("UPDATE DeviceInfo SET isPrimary = 'Y' WHERE deviceId = '%@';", DbSync::getDeviceID()));
    EXPECT_TRUE(SyncServer::amIPrimary());
    EXPECT_TRUE(SyncServer::opOkayForSync(99));
    EXPECT_TRUE(SyncServer::opOkayForSyncForced(99));
    EXPECT_TRUE(SyncServer::primaryOpOkayForSync());
}

TEST_F(DbSyncTest, ABatchIsOneTransactionInWhichAFailingWriteUndoesOnlyItself) {
    run("CREATE TRIGGER refuse BEFORE INSERT ON Payee WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    std::vector<fnd::Value> ops;
    for (const char* name : {"first", "refused", "third"}) {
        fnd::Value op = operation("AddPayee", kRemote);
        // The size before the push gives the keys 1, 2 and 3, in step with the sequence numbers.
        op["deviceKey"] = static_cast<int>(ops.size()) + 1;
        op["payeeName"] = name;
        op["accountNumber"] = op["phoneNumber"] = op["webURL"] = "";
        ops.push_back(op);
    }
    int commits = 0;
    // SQLite calls the hook just before each commit. Returning 0 lets the commit go on; any other
    // value would turn it into a rollback. The lambda captures nothing because SQLite takes a
    // plain function pointer, so the counter travels as the void pointer.
    sqlite3_commit_hook(
        Utilities::theDateBase(),
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);
    receive(ops, 1);
    // Removed before the counter goes out of scope, or a later commit on this connection would
    // write through a dangling pointer.
    sqlite3_commit_hook(Utilities::theDateBase(), nullptr, nullptr);
    EXPECT_EQ(commits, 1) << "one commit, one disk sync, for the whole batch";
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 3);
}

// A batch's writes first run without savepoints of their own. One that fails after it changed a row
// (here a payee's deletion, whose bill may not go) cannot undo that alone: the batch is applied
// again with a savepoint for each write, and of the failing write nothing stays.
TEST_F(DbSyncTest, AWriteThatFailsAfterItChangedARowLeavesNothingAndTheRestOfTheBatchIsKept) {
    receive({addPayee(1, "first"), addPayee(2, "second")}, 1);
    run("INSERT INTO Bill(payeeKey, billType) SELECT key, 0 FROM Payee WHERE name = 'second';");
    run("CREATE TRIGGER refuse BEFORE DELETE ON Bill BEGIN SELECT RAISE(ABORT, 'no'); END;");
    fnd::Value deleteSecond = operation("DeletePayee", kRemote);
    deleteSecond["deviceKey"] = 2;
    testing::internal::CaptureStderr();
    // The failing deletion stands between two good additions. The first pass has already inserted
    // "third" when it fails, so that pass must be undone completely before the second begins; the
    // names below show "third" once, and "second" still there.
    EXPECT_TRUE(DbSync::applyDownloadedBatch({entry(3, *SyncOperation::encode(addPayee(3, "third"))),
                                              entry(4, *SyncOperation::encode(deleteSecond)),
                                              entry(5, *SyncOperation::encode(addPayee(5, "fifth")))}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("again with a savepoint for each write"), std::string::npos) << log;
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"),
              (std::vector<std::string>{"first", "second", "third", "fifth"}));
    // The bill and its payee both remain, so no part of the failed deletion was kept.
    EXPECT_EQ(number("SELECT count(*) FROM Bill;"), 1);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 5);
}

// The batch's number is stored with its changes: when it cannot be, none of them stay, and the
// batch comes again with the next download.
TEST_F(DbSyncTest, ABatchWhoseNumberCannotBeStoredKeepsNoneOfItsChanges) {
    receive({addPayee(1, "first")}, 1);
    run("CREATE TRIGGER refuse BEFORE UPDATE OF lastUpdateSeq ON SyncInfo BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const fnd::ValueList batch{entry(2, *SyncOperation::encode(addPayee(2, "second"))),
                               entry(3, *SyncOperation::encode(addPayee(3, "third")))};
    // Both additions succeed and only the number is refused. Were they kept with the number still
    // at 1, the next download would bring changes that are already in the ledger.
    EXPECT_FALSE(DbSync::applyDownloadedBatch(batch));
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), std::vector<std::string>{"first"});
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 1);

    // With the trigger gone the same batch goes through, because the stored number stayed at 1 and
    // entries 2 and 3 still count as new.
    run("DROP TRIGGER refuse;");
    EXPECT_TRUE(DbSync::applyDownloadedBatch(batch));
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 3);
}

}  // namespace
