/*
 * Exercises the rules a ledger write follows, against a test database: how a local row key and the
 * pair of origin device and origin key translate into each other, when an operation is queued, who
 * refreshes the home screen, and how dates are normalised. Rows point to a DeviceInfo row through
 * deviceIdKey, so the tests obtain a device's number first and then insert rows that cite it. The
 * expected dates are not written out but asked of SQLite. The installed hooks outlive a test body,
 * so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SqlStatement.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class WriteRulesTest : public SyncTest {
protected:
    // A test may install a lambda that refers to its own locals. Resetting the hooks here keeps
    // such a lambda from being called by a later test, when those locals are gone.
    void TearDown() override {
        LedgerHooks::reset();
        SyncTest::TearDown();
    }
};

TEST_F(WriteRulesTest, ReferencePairsMapToLocalKeys) {
    // The number of kRemote's row in DeviceInfo. Rows store this number, not the identifier text.
    int remote = DbSync::getDeviceIdKey(kRemote);
    run(fnd::format("INSERT INTO Payee(key, name, deviceIdKey, deviceKey) VALUES(30, 'theirs', %d, 7);", remote));
    // The device number 999 belongs to no DeviceInfo row, so this payee has an origin key but no
    // device that can be named.
    run("INSERT INTO Payee(key, name, deviceIdKey, deviceKey) VALUES(31, 'orphan', 999, 31);");

    struct Case {
        const char* name;
        std::string deviceId;
        int deviceKey;
        int want;
    };
    // An empty or "0" identifier marks the key as local already, so 12 comes back as 12 although
    // no payee 12 was inserted. With any other identifier the pair has to match a row: kRemote
    // with 7 finds key 30, kRemote with 8 finds nothing and gives 0.
    const Case cases[] = {
        {"no record", "", 0, 0},
        {"empty identifier keeps the key", "", 12, 12},
        {"zero identifier keeps the key", "0", 12, 12},
        {"known origin", kRemote, 7, 30},
        {"known device, unknown key", kRemote, 8, 0},
        {"unknown device", "STRANGER", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteRules::localKeyWithDeviceId(ReplicatedTable::Payee, c.deviceId, c.deviceKey), c.want);
    }
    // The look-up has a side effect: it answers 0 for an unknown device, yet registers that
    // device.
    EXPECT_GT(number("SELECT key FROM DeviceInfo WHERE deviceId = 'STRANGER';"), 0) << "the stranger got a row";

    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 30), kRemote);
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 30), 7);
    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 31), "") << "deviceIdKey names no device";
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 31), 31);
    // Key 0 means no record, so both halves of the pair come back in their empty form.
    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 0), "");
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 0), 0);

    // The doubled quote is SQL escaping; the stored name holds a single apostrophe.
    run(fnd::format("UPDATE DeviceInfo SET deviceName = 'Anna''s phone' WHERE key = %d;", remote));
    EXPECT_EQ(WriteRules::deviceNameForKey(ReplicatedTable::Payee, 30), "Anna's phone");
    EXPECT_EQ(WriteRules::deviceNameForKey(ReplicatedTable::Payee, 31), "");
}

// The insert goes by tableName() and the look-ups by the enum value, so a table that is mapped
// wrongly in either place fails here. The list is kept by hand: a new ReplicatedTable value is
// tested only once it is added. Key 500 can be reused because each table numbers its own rows.
TEST_F(WriteRulesTest, EveryTableAnswersItsLookUps) {
    for (auto table :
         {ReplicatedTable::Category, ReplicatedTable::SubCategory, ReplicatedTable::Expense, ReplicatedTable::Income,
          ReplicatedTable::Bill, ReplicatedTable::Payee, ReplicatedTable::Account, ReplicatedTable::Transfer,
          ReplicatedTable::RecurringExpense, ReplicatedTable::RecurringIncome, ReplicatedTable::RecurringTransfer,
          ReplicatedTable::RecurringBill, ReplicatedTable::BudgetSettings}) {
        const std::string name = WriteRules::tableName(table);
        SCOPED_TRACE(name);
        run(fnd::format("INSERT INTO %@(key, deviceIdKey, deviceKey) VALUES(500, %d, 77);", name,
                        DbSync::getDeviceIdKey(kRemote)));
        EXPECT_EQ(WriteRules::localKeyWithDeviceId(table, kRemote, 77), 500);
        EXPECT_EQ(WriteRules::deviceIdForKey(table, 500), kRemote);
        EXPECT_EQ(WriteRules::deviceKeyForKey(table, 500), 77);
    }
}

// A local key means nothing on another device, so an AddBill operation carries the schedule's
// origin pair beside it. The first half checks what is sent, the second how a received pair is
// turned back into a local key.
TEST_F(WriteRulesTest, AnEntryNamesTheScheduleItWasMadeFromByItsOrigin) {
    // A schedule that kRemote made, held here under the key 500.
    run(fnd::format("INSERT INTO RecurringBill(key, deviceIdKey, deviceKey) VALUES(500, %d, 7);",
                    DbSync::getDeviceIdKey(kRemote)));
    // Joining has to come before addBill: outside a group nothing is queued, and back() on an
    // empty outbox is undefined.
    joinGroup();
    ASSERT_NE(BillSync::addBill(0, 20, "USD", "20", 500, "2026-12-20", 0, 0, 0, 0, "made", true), 0);
    const fnd::Value sent = outbox().back();
    EXPECT_EQ(sent["recurringBillDeviceId"], fnd::Value(kRemote));
    EXPECT_EQ(sent["recurringBillDeviceKey"], fnd::Value(7));
    EXPECT_EQ(sent["recurringKey"], fnd::Value(500)) << "as earlier versions read it";

    struct Case {
        const char* name;
        std::string sender;
        int recurringKey;
        std::string scheduleDevice;  // "": no origin, as an earlier version sends it
        int scheduleKey;
        int want;
    };
    // In the first case the pair decides: kRemote with 7 leads to schedule 500, whereas the
    // sender's own key 3 matches nothing here. Without a pair the sender counts as the origin, so
    // kRemote's recurringKey 7 gives 500 too. The pair kRemote with 8 has no row, and the bill is
    // stored with 0.
    const Case cases[] = {
        {"a third device's bill names the schedule by its origin", kDeviceA, 3, kRemote, 7, 500},
        {"an earlier version's bill of its own schedule", kRemote, 7, "", 0, 500},
        {"a schedule this device does not have", kDeviceA, 3, kRemote, 8, 0},
    };
    int seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The origin key uses seq before it is raised, hence the minus 1 in the query below: the
        // first bill has key 100 and is received under number 1.
        SyncOperation op("AddBill", c.sender, 100 + seq);
        op.setInt("billType", 0)
            .setReal("amount", 20)
            .setText("dueDate", "2026-12-20")
            .setInt("recurringKey", c.recurringKey);
        // The older form lacks both fields altogether, so they are left out rather than sent
        // empty.
        if (!c.scheduleDevice.empty())
            op.setIdentifier("recurringBillDeviceId", c.scheduleDevice).setInt("recurringBillDeviceKey", c.scheduleKey);
        receive({op.dictionary()}, ++seq);
        EXPECT_EQ(number(fnd::format("SELECT recurringKey FROM Bill WHERE deviceKey = %d;", 100 + seq - 1)), c.want);
    }
}

TEST_F(WriteRulesTest, QueueingHappensOnlyInAGroup) {
    SyncOperation op("AddPayee", "D", 1);
    // Having no group is not a failure. The operation is dropped, not saved for later: after
    // joining and queueing it again the outbox holds one entry, not two.
    EXPECT_TRUE(WriteRules::queue(op));
    EXPECT_TRUE(outbox().empty());
    joinGroup();
    EXPECT_TRUE(WriteRules::queue(op));
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0], op.dictionary());
}

TEST_F(WriteRulesTest, HomeRefreshGoesToTheInstalledRefresher) {
    WriteRules::refreshHome({1, 2});  // nothing installed: nothing happens
    std::vector<int> sections;
    LedgerHooks::Hooks hooks;
    hooks.refreshHomeSection = [&](int section) { sections.push_back(section); };
    LedgerHooks::install(std::move(hooks));
    WriteRules::refreshHome({1, 5});
    // One call per section, in the order given. The earlier request for 1 and 2 was not kept for
    // the refresher installed afterwards.
    EXPECT_EQ(sections, (std::vector<int>{1, 5}));
}

// The dates and time stamps a write binds are the texts SQLite's date() and datetime() make of what
// it was handed, byte for byte, NULL included: for every day of a few years, days past a month's
// end, and texts in the other forms SQLite reads.
TEST_F(WriteRulesTest, DatesAndTimeStampsAreBoundAsSQLiteWritesThem) {
    // Fetches the reference answer. The function name is joined into the SQL because only values
    // can be bound, and a NULL result becomes nullopt so that it compares directly with what
    // WriteRules returns.
    auto sqlite = [](const char* function, const std::string& text) -> std::optional<std::string> {
        fnd::SqlStatement statement(Utilities::theDateBase(), std::string("SELECT ") + function + "(?);");
        statement.bind(1, text);
        if (!statement.step() || statement.isNull(0)) return std::nullopt;
        return statement.columnText(0);
    };
    // SQLite reads more than plain dates: 2461000.5 is taken as a Julian day number and gives
    // 2025-11-21, and a time after the date is cut off by date().
    std::vector<std::string> days = {"",
                                     "2026-1-05",
                                     "2026-01-5",
                                     "2026/01/05",
                                     "2026-00-10",
                                     "2026-13-01",
                                     "2026-01-00",
                                     "0000-01-01",
                                     "9999-12-31",
                                     "-0001-01-01",
                                     " 2026-01-05",
                                     "2026-01-05 ",
                                     "2026-01-05T10:20:30",
                                     "2026-01-05 10:20",
                                     "2461000.5",
                                     "١٢٣٤-٠١-٠٥",
                                     "2026-01-05\xe2\x80\x8f",
                                     "now?"};
    // Day 32 is refused by SQLite, but days up to 31 are accepted in every month and carried over,
    // so 2026-02-30 becomes 2026-03-02. The years mix leap years (2000, 2024) with others, among
    // them the century years 1900 and 2100.
    for (int year : {1900, 2000, 2024, 2026, 2100})
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 32; ++day) days.push_back(fnd::format("%04d-%02d-%02d", year, month, day));
    for (const auto& day : days) {
        SCOPED_TRACE(day);
        EXPECT_EQ(WriteRules::sqlDate(day), sqlite("date", day));
    }
    // The same carrying applies with a time attached: 2026-02-29 12:00:00 becomes 2026-03-01
    // 12:00:00. A bare date gets midnight.
    const std::string times[] = {"2026-12-13 12:00:00",
                                 "2026-12-13 23:59:59",
                                 "2026-12-13 24:00:00",
                                 "2026-12-13 12:60:00",
                                 "2026-12-13 12:00:60",
                                 "2026-02-29 12:00:00",
                                 "2024-02-29 00:00:00",
                                 "2026-12-13T12:00:00",
                                 "2026-12-13 12:00:00.5",
                                 "2026-12-13 12:00",
                                 "2026-12-13",
                                 "2026-12-13 12:00:00Z",
                                 "",
                                 "2026-12-13  12:00:00"};
    for (const auto& time : times) {
        SCOPED_TRACE(time);
        EXPECT_EQ(WriteRules::sqlDateTime(time), sqlite("datetime", time));
    }
}

}  // namespace
