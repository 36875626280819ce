// What the four recurring write classes share, checked once for each of them.
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "RecurringTraits.h"

namespace {

using namespace synctest;

template <class W>
class RecurringDefinition : public SyncTest {
protected:
    static std::string stored(int key, const std::string& columns) { return synctest::stored<W>(key, columns); }
    static std::string schedule(int key) {
        return stored(key,
                      fnd::format("startDate || '|' || nextGenDate || '|' || %@ || '|' || modulus", W::kFrequency));
    }
    static int keyOfRemote(int deviceKey) {
        return number(fnd::format("SELECT key FROM %@ WHERE deviceIdKey = %d and deviceKey = %d;", W::kTable,
                                  DbSync::getDeviceIdKey(kRemote), deviceKey));
    }
    static int rows() { return number(fnd::format("SELECT count(*) FROM %@;", W::kTable)); }
    // An add from another device with every field given.
    static fnd::Value remoteAdd(int deviceKey) {
        SyncOperation op(W::kAdd, kRemote, deviceKey);
        for (const auto& f : W::kTextFields) op.setText(f.payloadKey, "x");
        W::completeAdd(op);
        op.setText("amount", "12.50").setText("currency", "EUR").setText("currencyAmount", "13.40");
        op.setText("endDate", "2024-12-31").setFlag("generateNow", true);
        return op.dictionary();
    }
};

using Kinds =
    ::testing::Types<RecurringIncomeWrites, RecurringTransferWrites, RecurringExpenseWrites, RecurringBillWrites>;
TYPED_TEST_SUITE(RecurringDefinition, Kinds);

TYPED_TEST(RecurringDefinition, AnAddStartsTheScheduleAndQueuesItsFields) {
    using T = TestFixture;
    joinGroup();
    Schedule open;
    open.nextGenDate = "2024-03-05";
    open.frequency = 6;
    const int key = TypeParam::add(open);
    ASSERT_GT(key, 0);
    EXPECT_EQ(T::schedule(key), "2024-03-05|2024-03-05|6|0");
    EXPECT_EQ(T::stored(key, "quote(endDate) || generateNow"), "NULLN");

    Schedule ending = open;
    ending.endDate = "2024-12-31";
    ending.generateNow = true;
    const int second = TypeParam::add(ending);
    EXPECT_EQ(T::stored(second, "endDate || generateNow"), "2024-12-31Y");

    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_FALSE(ops[0].contains("endDate")) << "no end travels as no key";
    EXPECT_EQ(ops[0]["generateNow"], fnd::Value("False"));
    EXPECT_EQ(ops[0][TypeParam::kFrequency], fnd::Value(6));
    EXPECT_EQ(ops[0]["nextGenDate"], fnd::Value("2024-03-05"));
    EXPECT_EQ(ops[0]["amount"], fnd::Value("12.50"));
    EXPECT_EQ(ops[0]["currency"], fnd::Value("EUR"));
    EXPECT_EQ(ops[0]["currencyAmount"], fnd::Value("13.40"));
    EXPECT_FALSE(ops[0].contains("modulus")) << "an add always starts in the first half";
    EXPECT_EQ(ops[1]["endDate"], fnd::Value("2024-12-31"));
    EXPECT_EQ(ops[1]["generateNow"], fnd::Value("True"));
}

TYPED_TEST(RecurringDefinition, AnUpdateWithoutItsOwnTransactionJoinsTheCallersAndIsQueuedAllTheSame) {
    using T = TestFixture;
    joinGroup();
    const int key = TypeParam::add(Schedule{});
    run("BEGIN TRANSACTION;");
    Schedule next;
    next.nextGenDate = "2024-02-29";
    ASSERT_TRUE(TypeParam::update(key, next, false));
    EXPECT_TRUE(transactionOpen()) << "the caller commits";
    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1]["Operation"], fnd::Value(TypeParam::kUpdate));
    EXPECT_EQ(ops[1].contains("modulus"), TypeParam::kModulusTravels);
    run("ROLLBACK TRANSACTION;");
    EXPECT_EQ(T::stored(key, "nextGenDate"), "2024-01-31") << "the caller's rollback takes the update along";
    EXPECT_EQ(outbox().size(), 1u);
}

TYPED_TEST(RecurringDefinition, TheScheduleKeepsItsDayOfTheMonthOnEveryDevice) {
    using T = TestFixture;
    joinGroup();
    const int key = TypeParam::add(Schedule{});  // every month from 2024-01-31
    struct Step {
        const char* name;
        const char* next;
        int frequency;
        const char* schedule;  // start | next | frequency | modulus afterwards
    };
    const Step steps[] = {
        {"moved on into a short month", "2024-02-29", 0, "2024-01-31|2024-02-29|0|0"},
        {"moved on again", "2024-03-31", 0, "2024-01-31|2024-03-31|0|0"},
        {"skipping a date of the schedule", "2024-05-31", 0, "2024-01-31|2024-05-31|0|0"},
        {"a date off the schedule starts it again", "2024-06-15", 0, "2024-06-15|2024-06-15|0|0"},
        {"another frequency starts it again", "2024-07-15", 5, "2024-07-15|2024-07-15|5|0"},
        {"yearly moved on", "2025-07-15", 5, "2024-07-15|2025-07-15|5|0"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Schedule s;
        s.nextGenDate = step.next;
        s.frequency = step.frequency;
        ASSERT_TRUE(TypeParam::update(key, s));
        EXPECT_EQ(T::schedule(key), step.schedule);
    }

    // Another device that applies the same operations keeps the same schedule.
    auto ops = outbox();
    ASSERT_EQ(ops.size(), std::size(steps) + 1);
    for (auto& op : ops) op["deviceId"] = kRemote;
    receive(ops, 1);
    const int remote = T::keyOfRemote(key);
    ASSERT_GT(remote, 0);
    EXPECT_EQ(T::schedule(remote), T::schedule(key));
}

TYPED_TEST(RecurringDefinition, TwiceAMonthAlternatesItsHalvesAndKeepsItsDay) {
    using T = TestFixture;
    Schedule s;
    s.frequency = 10;
    const int key = TypeParam::add(s);
    // The generation moves it on half by half; recurring income, whose operations carry no
    // modulus, finds the half from its schedule.
    const std::pair<const char*, int> halves[] = {
        {"2024-02-15", 1}, {"2024-02-29", 0}, {"2024-03-15", 1}, {"2024-03-31", 0}, {"2024-04-15", 1}};
    for (const auto& [next, modulus] : halves) {
        SCOPED_TRACE(next);
        s.nextGenDate = next;
        s.modulus = modulus;
        ASSERT_TRUE(TypeParam::update(key, s));
        EXPECT_EQ(T::schedule(key), fnd::format("2024-01-31|%@|10|%d", next, modulus));
    }
}

TYPED_TEST(RecurringDefinition, AnEmptyOriginIdentifierIsALocalKeyOnlyToTheKeyLookUp) {
    using T = TestFixture;
    const int key = TypeParam::add(Schedule{});
    SyncOperation update(TypeParam::kUpdate, "", key);
    for (const auto& f : TypeParam::kTextFields) update.setText(f.payloadKey, "changed");
    TypeParam::completeUpdate(update);
    receive({update.dictionary()}, 1);
    EXPECT_EQ(T::stored(key, "currency"), TypeParam::kUpdateFindsRecord ? "EUR" : "changed");
    receive({SyncOperation(TypeParam::kDelete, "0", key).dictionary()}, 2);
    EXPECT_EQ(T::rows(), TypeParam::kDeleteFindsRecord ? 1 : 0);

    // A row of no device (key 0) is what the record look-up finds for them.
    run(fnd::format("INSERT INTO %@ (deviceIdKey, deviceKey, currency) VALUES (0, 90, 'EUR');", TypeParam::kTable));
    update.setInt("deviceKey", 90);
    receive({update.dictionary()}, 3);
    EXPECT_EQ(value(fnd::format("SELECT currency FROM %@ WHERE deviceKey = 90;", TypeParam::kTable)),
              TypeParam::kUpdateFindsRecord ? "changed" : "EUR");
}

TYPED_TEST(RecurringDefinition, AReceivedAddFillsInWhatItLeavesOut) {
    using T = TestFixture;
    const std::string home = BVAppSettings::getNativeCurrency();
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        fnd::Value generateNow;
        std::string expected;  // currency|currencyAmount|quoted endDate|generateNow
    };
    const Case cases[] = {
        {"every field", {}, fnd::Value("True"), "EUR|13.40|'2024-12-31'|Y"},
        {"no currency, amount, end or flag",
         {"currency", "currencyAmount", "endDate", "generateNow"},
         fnd::Value(),
         home + "|12.50|NULL|N"},
        {"a flag other than True", {}, fnd::Value("Yes"), "EUR|13.40|'2024-12-31'|N"},
        {"a flag that is no text", {}, fnd::Value(true), "EUR|13.40|'2024-12-31'|N"},
    };
    int deviceKey = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Value op = T::remoteAdd(++deviceKey);
        for (const auto& key : c.missing) op.dict()->erase(key);
        if (!c.generateNow.isNull()) op["generateNow"] = c.generateNow;
        receive({op}, deviceKey);
        const int key = T::keyOfRemote(deviceKey);
        ASSERT_GT(key, 0);
        EXPECT_EQ(T::stored(key, "currency || '|' || currencyAmount || '|' || quote(endDate) || '|' || generateNow"),
                  c.expected);
        EXPECT_EQ(T::stored(key, "modulus"), "0");
    }
}

TYPED_TEST(RecurringDefinition, AnAmountThatIsNoNumberNeverReachesTheStatements) {
    using T = TestFixture;
    if constexpr (TypeParam::kAmountIsNumber) {
        Schedule bad;
        bad.amount = "12; DELETE FROM Category";
        const int categories = number("SELECT count(*) FROM Category;");
        EXPECT_EQ(TypeParam::add(bad), 0);
        const int key = TypeParam::add(Schedule{});
        EXPECT_FALSE(TypeParam::update(key, bad));
        EXPECT_EQ(T::rows(), 1);

        fnd::Value received = T::remoteAdd(70);
        received["amount"] = "1) OR (1=1";
        fnd::Value asNumber = T::remoteAdd(71);
        asNumber["amount"] = 12.5;
        receive({received, asNumber}, 1);
        EXPECT_EQ(T::keyOfRemote(70), 0) << "rejected at the boundary";
        EXPECT_EQ(T::stored(T::keyOfRemote(71), "amount + 0"), "12.5");
        EXPECT_EQ(number("SELECT count(*) FROM Category;"), categories);
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
    } else {
        Schedule s;
        s.amount = "12.50";
        const int key = TypeParam::add(s);
        EXPECT_EQ(T::stored(key, "quote(amount)"), "'12.50'") << "kept as the text given";
    }
}

// ---- The schedule's progress: the owner's generation against the edits of other devices ----

template <class W>
class MadeOccurrences : public RecurringDefinition<W> {
protected:
    // An update of the definition another device made under `deviceKey`, every field given.
    static SyncOperation remoteUpdate(int deviceKey, const std::string& next, int frequency,
                                      const std::string& amount) {
        SyncOperation op(W::kUpdate, kRemote, deviceKey);
        for (const auto& f : W::kTextFields) op.setText(f.payloadKey, "x");
        W::completeUpdate(op);
        op.setText("amount", amount).setText("currency", "EUR").setText("currencyAmount", amount);
        op.setText("nextGenDate", next).setInt(W::kFrequency, frequency);
        return op;
    }
    // Where a definition stands: next date | frequency | amount.
    static std::string standing(int key) {
        return RecurringDefinition<W>::stored(
            key, std::string("nextGenDate || '|' || ") + W::kFrequency + " || '|' || printf('%.2f', amount)");
    }
};
TYPED_TEST_SUITE(MadeOccurrences, Kinds);

// A device that does not own the definition (added by kRemote, every month from 2024-01-31) receives
// the owner's generation of 2024-01-31, which carries the owner's amount of 12.50, and a person's
// edit from a third device, in the relay's order. The owner made the occurrence of 2024-01-31 once.
TYPED_TEST(MadeOccurrences, NoOccurrenceIsOwedTwiceAndThePersonsEditIsKeptInEitherOrder) {
    using T = TestFixture;
    struct Step {
        bool move;         // the owner's generation of 2024-01-31; else an edit
        const char* next;  // an edit's next date, frequency and amount
        int frequency;
        int seen;  // the occurrences the editor knew made; -1: not said (an earlier version)
    };
    const Step made{true, "2024-02-29", 0, 0};
    const auto edit = [](const char* next, int frequency, int seen) { return Step{false, next, frequency, seen}; };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* standing;  // next date | frequency | amount afterwards
    };
    const Case cases[] = {
        {"the generation, then an edit that had not seen it", {made, edit("2024-01-31", 0, 0)}, "2024-02-29|0|99.00"},
        {"an edit, then the generation it had not seen", {edit("2024-01-31", 0, 0), made}, "2024-02-29|0|99.00"},
        {"the generation, then an edit to every week", {made, edit("2024-01-31", 6, 0)}, "2024-02-07|6|99.00"},
        {"an edit to every week, then the generation", {edit("2024-01-31", 6, 0), made}, "2024-02-07|6|99.00"},
        {"an edit that saw the occurrence made sets the next date back",
         {made, edit("2024-01-31", 0, 1)},
         "2024-01-31|0|99.00"},
        {"an edit of an earlier version applies as it stands", {made, edit("2024-01-31", 0, -1)}, "2024-01-31|0|99.00"},
        {"an edit past the occurrence keeps its date", {made, edit("2024-05-31", 0, 0)}, "2024-05-31|0|99.00"},
        {"the generation never moves the next date back", {edit("2024-06-30", 0, 0), made}, "2024-06-30|0|99.00"},
    };
    int deviceKey = 0, seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive({T::remoteAdd(++deviceKey)}, seq++);
        const int key = T::keyOfRemote(deviceKey);
        ASSERT_GT(key, 0);
        for (const Step& step : c.steps) {
            SyncOperation op = step.move ? T::remoteUpdate(deviceKey, step.next, step.frequency, "12.50")
                                         : T::remoteUpdate(deviceKey, step.next, step.frequency, "99.00");
            if (step.move) op.setText("passedDate", "2024-01-31");
            if (!step.move && step.seen >= 0) op.setInt("seenMadeCount", step.seen);
            receive({op.dictionary()}, seq++);
        }
        EXPECT_EQ(T::standing(key), c.standing);
        EXPECT_EQ(T::stored(key, "madeCount || '|' || madeThrough"), "1|2024-01-31");
    }
}

// Every device stores the start the writer of an edit says, whatever schedule it held, when the
// edit's next date lies on the schedule from that start; else it starts the schedule at the next date.
TYPED_TEST(MadeOccurrences, AnEditRunsFromTheStartItsWriterSays) {
    using T = TestFixture;
    receive({T::remoteAdd(1)}, 1);  // every month from 2024-01-31
    const int key = T::keyOfRemote(1);
    SyncOperation daily = T::remoteUpdate(1, "2024-03-05", 9, "99.00");
    daily.setText("startDate", "2024-03-01").setInt("seenMadeCount", 0);
    receive({daily.dictionary()}, 2);
    EXPECT_EQ(T::schedule(key), "2024-03-01|2024-03-05|9|0");

    SyncOperation weekly = T::remoteUpdate(1, "2024-04-10", 6, "99.00");
    weekly.setText("startDate", "2024-04-02").setInt("seenMadeCount", 0);  // 2024-04-10 is no date of it
    receive({weekly.dictionary()}, 3);
    EXPECT_EQ(T::schedule(key), "2024-04-10|2024-04-10|6|0");
}

// On the owner: its generation's update says which occurrence it made and is queued without the
// definition's fields competing; a person's edit says what the device knew made.
TYPED_TEST(MadeOccurrences, TheOwnerSaysWhatItMadeAndTakesAnEditThatHadNotSeenIt) {
    using T = TestFixture;
    joinGroup();
    const int key = TypeParam::add(Schedule{});  // every month from 2024-01-31
    Schedule moved;
    moved.nextGenDate = "2024-02-29";
    ASSERT_TRUE(TypeParam::update(key, moved, true, TypeParam::kTable, "2024-01-31"));
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1]["passedDate"], fnd::Value("2024-01-31"));
    EXPECT_EQ(ops[1]["startDate"], fnd::Value("2024-01-31")) << "the start its schedule runs from";
    EXPECT_FALSE(ops[1].contains("seenMadeCount"));
    EXPECT_EQ(T::stored(key, "madeCount || '|' || madeThrough"), "1|2024-01-31");

    // Another device's edit, written before it received the generation, reaches the owner after it:
    // the owner's queued generation does not pass it over, and it owes no occurrence again.
    SyncOperation edit(TypeParam::kUpdate, DbSync::getDeviceID(),
                       number(fnd::format("SELECT deviceKey FROM %@ WHERE key = %d;", TypeParam::kTable, key)));
    for (const auto& f : TypeParam::kTextFields) edit.setText(f.payloadKey, "x");
    TypeParam::completeUpdate(edit);
    edit.setText("amount", "99.00").setText("currency", "EUR").setText("currencyAmount", "99.00");
    edit.setInt("seenMadeCount", 0);
    receive({edit.dictionary()}, 1);
    EXPECT_EQ(T::standing(key), "2024-02-29|0|99.00");

    Schedule kept = moved;
    ASSERT_TRUE(TypeParam::update(key, kept));
    ops = outbox();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2]["seenMadeCount"], fnd::Value(1));
    EXPECT_FALSE(ops[2].contains("passedDate"));
}

}  // namespace
