#pragma once
// The contract every write class keeps, as a typed test suite. A write class joins it with one
// traits struct and one line in its own test file:
//
//   struct PayeeWrites {
//       static constexpr const char* kTable = "Payee";
//       static constexpr const char* kAdd = "AddPayee", *kUpdate = "UpdatePayee", *kDelete = "DeletePayee";
//       // The text fields of the add and update payloads, each with the column that stores it.
//       static inline const std::vector<TextField> kTextFields = {{"payeeName", "name"}, ...};
//       // Identifier fields of the add payload besides "deviceId" (the references' origin devices).
//       static inline const std::vector<std::string> kReferenceIds = {};
//       static void completeAdd(SyncOperation&) {}        // the add payload's other fields
//       // Optional: the update payload's other fields (amounts, dates, references).
//       static void completeUpdate(SyncOperation&) {}
//       // Optional: the delete payload's other fields.
//       static void completeDelete(SyncOperation&) {}
//       // Optional, for operations that carry the origin key under another name: the origin key a
//       // queued operation names its record by (by default its "deviceKey").
//       static fnd::Value originKeyOf(const fnd::Value& operation);
//       static int add(const std::string& text);           // a local add with `text` in every field
//       static bool update(int key, const std::string& text);
//       static bool remove(int key);
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Payee, WriteClassContract, PayeeWrites);
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "SyncTestSupport.h"
#include "support/BackupRoundTrip.h"
#include "wire/SyncLimits.h"

namespace synctest {

// SQL that a hostile peer puts in a text field, quotes left undoubled.
inline std::string injected(const std::string& payloadKey, const std::string& mark) {
    return "x'); DELETE FROM Category; -- " + payloadKey + " " + mark;
}

// A text of so many characters as the person typed it: a quote, which the wire doubles, then
// characters of two bytes.
inline std::string typedText(std::size_t characters) {
    std::string text = "O'";
    for (std::size_t i = 2; i < characters; ++i) text += "\u00e9";
    return text;
}

// An identifier that no device of the app could have.
inline const std::string& foreignIdentifier() {
    static const std::string id(100000, 'x');
    return id;
}

// An identifier of the app's form in lower case, as a device of an earlier version may have one.
inline const std::string kLowerCaseDevice = "a1b2c3d4-0000-4000-8000-00000000beef";

// Texts longer than any form takes today (an earlier version took them), as received and as
// written: far within the size of one change however many text fields an operation has.
inline const std::string& earlierVersionsText() {
    static const std::string text = typedText(15000);
    return text;
}

// A trigger named `name` that refuses the statements `when` names ("BEFORE INSERT ON Payee").
inline void refuseWith(const std::string& name, const std::string& when) {
    run("CREATE TRIGGER " + name + " " + when + " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
}

struct TextField {
    std::string payloadKey;
    std::string column;
};

template <class Writes>
class WriteClassContract : public SyncTest {
protected:
    static std::string table() { return Writes::kTable; }
    static std::string stored(int key, const std::string& column) {
        return value(
            fnd::sql("SELECT %@ FROM %@ WHERE key = %d;", fnd::SqlFragment(column), fnd::SqlFragment(table()), key));
    }
    static int rows() { return number(fnd::sql("SELECT count(*) FROM %@;", fnd::SqlFragment(table()))); }
    // Every row of the table as text, to see that nothing changed.
    static std::vector<std::string> snapshot() {
        return column(
            fnd::sql("SELECT quote(key) || '|' || quote(deviceIdKey) || '|' || quote(deviceKey) || '|' || %@ "
                     "FROM %@ ORDER BY key;",
                     fnd::SqlFragment(textColumnsJoined()), fnd::SqlFragment(table())));
    }
    static std::string textColumnsJoined() {
        std::string joined = "''";
        for (const auto& f : Writes::kTextFields) joined += " || '|' || quote(" + f.column + ")";
        return joined;
    }
    static int keyOfRemote(int deviceKey) {
        return number(fnd::sql("SELECT key FROM %@ WHERE deviceIdKey = %d and deviceKey = %d;",
                               fnd::SqlFragment(table()), DbSync::getDeviceIdKey(kRemote), deviceKey));
    }
    static int lastUpdateSeq() { return number("SELECT lastUpdateSeq FROM SyncInfo;"); }

    // A payload from another device with `text` in every text field (quotes doubled on the wire).
    static fnd::Value payload(const char* operation, int deviceKey, const std::string& text,
                              const std::string& deviceId = kRemote) {
        SyncOperation op(operation, deviceId, deviceKey);
        if (std::string(operation) != Writes::kDelete)
            for (const auto& f : Writes::kTextFields) op.setText(f.payloadKey, text);
        if (std::string(operation) == Writes::kAdd) Writes::completeAdd(op);
        if constexpr (requires { Writes::completeUpdate(op); })
            if (std::string(operation) == Writes::kUpdate) Writes::completeUpdate(op);
        if constexpr (requires { Writes::completeDelete(op); })
            if (std::string(operation) == Writes::kDelete) Writes::completeDelete(op);
        return op.dictionary();
    }
    static fnd::Value originKeyOf(const fnd::Value& queued) {
        if constexpr (requires { Writes::originKeyOf(queued); })
            return Writes::originKeyOf(queued);
        else
            return queued["deviceKey"];
    }
    static void refuse(const std::string& when) { refuseWith("refuse", when); }
};

TYPED_TEST_SUITE_P(WriteClassContract);

TYPED_TEST_P(WriteClassContract, LocalAddUpdateDeleteQueueTheirOperationsInAGroup) {
    using T = TestFixture;
    joinGroup();
    const int key = TypeParam::add("Bob's first");
    ASSERT_GT(key, 0);
    EXPECT_EQ(T::stored(key, "deviceIdKey"), std::to_string(DbSync::getDeviceIdKey(DbSync::getDeviceID())));
    EXPECT_EQ(T::stored(key, "deviceKey"), std::to_string(key)) << "a row made here is its own origin";
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), "Bob's first") << f.column;

    ASSERT_TRUE(TypeParam::update(key, "Bob's second"));
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), "Bob's second") << f.column;
    ASSERT_TRUE(TypeParam::remove(key));
    EXPECT_EQ(T::stored(key, "key"), "");

    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 3u);
    const char* names[] = {TypeParam::kAdd, TypeParam::kUpdate, TypeParam::kDelete};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ops[i]["Operation"], fnd::Value(names[i]));
        EXPECT_EQ(ops[i]["deviceId"], fnd::Value(DbSync::getDeviceID()));
        EXPECT_EQ(T::originKeyOf(ops[i]), fnd::Value(key)) << "the delete reads the origin pair before the row goes";
    }
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(ops[1][f.payloadKey], fnd::Value("Bob''s second"));
    EXPECT_EQ(T::lastUpdateSeq(), 0) << "local changes leave the sequence alone";

    run("UPDATE SyncInfo SET inAGroup = 'N';");
    const int solo = TypeParam::add("solo");
    EXPECT_GT(solo, 0);
    EXPECT_TRUE(TypeParam::update(solo, "solo 2"));
    EXPECT_TRUE(TypeParam::remove(solo));
    EXPECT_EQ(outbox().size(), 3u) << "outside a group nothing more is queued";
}

TYPED_TEST_P(WriteClassContract, ReceivedAddUpdateDeleteFromAnotherDevice) {
    using T = TestFixture;
    receive({T::payload(TypeParam::kAdd, 41, "O'Brien")}, 1);
    const int key = T::keyOfRemote(41);
    ASSERT_GT(key, 0);
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), "O'Brien") << f.column;
    EXPECT_EQ(T::lastUpdateSeq(), 1);

    receive({T::payload(TypeParam::kUpdate, 41, "O'Brien Ltd")}, 2);
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), "O'Brien Ltd") << f.column;

    const auto before = T::snapshot();
    receive({T::payload(TypeParam::kUpdate, 999, "Nobody"), T::payload(TypeParam::kDelete, 999, "")}, 3);
    EXPECT_EQ(T::snapshot(), before) << "a record this device does not have is not touched";
    EXPECT_EQ(T::lastUpdateSeq(), 4);

    receive({T::payload(TypeParam::kDelete, 41, "")}, 5);
    EXPECT_EQ(T::stored(key, "key"), "");
    EXPECT_TRUE(outbox().empty()) << "received changes are never queued again";
}

TYPED_TEST_P(WriteClassContract, InjectedSqlInEveryTextFieldIsStoredAsPlainText) {
    using T = TestFixture;
    const int categories = number("SELECT count(*) FROM Category;");
    // Quotes left undoubled, as a hostile peer would send them; each field gets its own text.
    for (const char* operation : {TypeParam::kAdd, TypeParam::kUpdate}) {
        SCOPED_TRACE(operation);
        fnd::Value op = T::payload(operation, 7, "");
        for (const auto& f : TypeParam::kTextFields) op[f.payloadKey] = injected(f.payloadKey, operation);
        receive({op}, T::lastUpdateSeq() + 1);
        const int key = T::keyOfRemote(7);
        ASSERT_GT(key, 0);
        for (const auto& f : TypeParam::kTextFields)
            EXPECT_EQ(T::stored(key, f.column), injected(f.payloadKey, operation)) << f.column;
    }
    EXPECT_EQ(number("SELECT count(*) FROM Category;"), categories + (T::table() == "Category" ? 1 : 0));
}

// Texts are applied as written, whatever their length, from a sender whose identifier is in either
// case. A sender or a reference that is no identifier of the app's form, and the change is refused
// whole: skipped and counted. A device writes long texts too; in a group a change that its
// operation cannot carry is refused with words for the person, nothing of it stored or queued, and
// outside a group, where nothing is sent, it is stored.
TYPED_TEST_P(WriteClassContract, TextsOfAnyLengthGoAndOnlyForeignIdentifiersOrTheSizeOfAChangeAreRefused) {
    using T = TestFixture;
    const std::string& longText = earlierVersionsText();
    receive({T::payload(TypeParam::kAdd, 81, longText, kLowerCaseDevice)}, 1);
    const int fromLowerCase = DbSync::getDeviceIdKey(kLowerCaseDevice);
    EXPECT_EQ(value(fnd::sql("SELECT deviceId FROM DeviceInfo WHERE key = %d;", fromLowerCase)), kLowerCaseDevice)
        << "kept as written";
    const int key = number(fnd::sql("SELECT key FROM %@ WHERE deviceIdKey = %d and deviceKey = 81;",
                                    fnd::SqlFragment(T::table()), fromLowerCase));
    ASSERT_GT(key, 0);
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), longText) << f.column;
    receive({T::payload(TypeParam::kUpdate, 81, longText + " again", kLowerCaseDevice)}, 2);
    for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(key, f.column), longText + " again") << f.column;

    SyncStatus::forgetGroup();
    const auto before = T::snapshot();
    std::vector<fnd::Value> refused;
    refused.push_back(T::payload(TypeParam::kAdd, 82, "plain", foreignIdentifier()));
    refused.push_back(T::payload(TypeParam::kUpdate, 81, "plain", "a1b2c3d4-0000-4000-8000-00000000beeg"));
    for (const auto& id : TypeParam::kReferenceIds) {
        fnd::Value op = T::payload(TypeParam::kAdd, 82, "plain");
        op[id] = foreignIdentifier();
        refused.push_back(op);
    }
    receive(refused, 3);
    EXPECT_EQ(T::lastUpdateSeq(), static_cast<int>(refused.size()) + 2) << "each is skipped, and its number stored";
    EXPECT_EQ(T::keyOfRemote(82), 0);
    EXPECT_EQ(T::snapshot(), before);
    EXPECT_EQ(number("SELECT count(*) FROM DeviceInfo WHERE length(deviceId) > 36;"), 0) << "no row for a stranger";
    EXPECT_TRUE(SyncStatus::unappliedLine()) << "the Family Sync screen tells of them";

    if (TypeParam::kTextFields.empty()) return;
    const std::string tooLarge = typedText(wire::SyncLimits::kOperationJsonBytes / 2);
    for (const bool inAGroup : {true, false}) {
        SCOPED_TRACE(inAGroup ? "in a group" : "outside a group");
        run(inAGroup ? "UPDATE SyncInfo SET inAGroup = 'Y';" : "UPDATE SyncInfo SET inAGroup = 'N';");
        run("DELETE FROM SyncUpdate;");
        const int own = TypeParam::add(longText);
        ASSERT_GT(own, 0);
        ASSERT_TRUE(TypeParam::update(own, longText + " again"));
        for (const auto& f : TypeParam::kTextFields) EXPECT_EQ(T::stored(own, f.column), longText + " again");
        EXPECT_EQ(outbox().size(), inAGroup ? 2u : 0u);

        const auto stored = T::snapshot();
        run("DELETE FROM SyncUpdate;");
        const int large = TypeParam::add(tooLarge);
        EXPECT_EQ(large > 0, !inAGroup);
        EXPECT_EQ(TypeParam::update(own, tooLarge), !inAGroup);
        if (!inAGroup) continue;
        EXPECT_NE(WriteRules::refusalOfLastChange().find("too long to sync"), std::string::npos)
            << WriteRules::refusalOfLastChange();
        EXPECT_EQ(T::snapshot(), stored);
        EXPECT_TRUE(outbox().empty());
    }
}

TYPED_TEST_P(WriteClassContract, AForcedFailureLeavesNoPartialRowsAndQueuesNothing) {
    using T = TestFixture;
    joinGroup();
    const int kept = TypeParam::add("kept");
    ASSERT_GT(kept, 0);
    run("DELETE FROM SyncUpdate;");
    const auto before = T::snapshot();

    // The new row carries its origin key in its INSERT: a refused insert leaves nothing of the write.
    T::refuse("BEFORE INSERT ON " + T::table());
    EXPECT_EQ(TypeParam::add("half"), 0);
    run("DROP TRIGGER refuse;");
    T::refuse("BEFORE UPDATE ON " + T::table());
    EXPECT_FALSE(TypeParam::update(kept, "changed"));
    run("DROP TRIGGER refuse;");
    T::refuse("BEFORE DELETE ON " + T::table());
    EXPECT_FALSE(TypeParam::remove(kept));
    run("DROP TRIGGER refuse;");
    EXPECT_EQ(T::snapshot(), before);
    EXPECT_TRUE(outbox().empty());
    EXPECT_FALSE(transactionOpen());

    // A received change stores its sequence number last: a refusal there undoes the whole change,
    // and the dispatcher still moves on past the number.
    run("UPDATE SyncInfo SET inAGroup = 'N';");
    receive({T::payload(TypeParam::kAdd, 41, "first")}, 1);
    const int remote = T::keyOfRemote(41);
    ASSERT_GT(remote, 0);
    const auto withRemote = T::snapshot();
    T::refuse("BEFORE UPDATE OF lastUpdateSeq ON SyncInfo WHEN NEW.lastUpdateSeq = 2");
    receive({T::payload(TypeParam::kAdd, 42, "lost")}, 2);
    run("DROP TRIGGER refuse;");
    T::refuse("BEFORE UPDATE OF lastUpdateSeq ON SyncInfo WHEN NEW.lastUpdateSeq IN (3, 4)");
    receive({T::payload(TypeParam::kUpdate, 41, "lost"), T::payload(TypeParam::kDelete, 41, "")}, 3);
    run("DROP TRIGGER refuse;");
    EXPECT_EQ(T::snapshot(), withRemote);
    EXPECT_FALSE(transactionOpen());
}

TYPED_TEST_P(WriteClassContract, ASequenceNumberAlreadyStoredIsSkipped) {
    using T = TestFixture;
    run("UPDATE SyncInfo SET lastUpdateSeq = 10;");
    receive({T::payload(TypeParam::kAdd, 51, "old")}, 9);
    receive({T::payload(TypeParam::kAdd, 52, "old")}, 10);
    EXPECT_EQ(T::keyOfRemote(51), 0);
    EXPECT_EQ(T::keyOfRemote(52), 0);
    receive({T::payload(TypeParam::kAdd, 53, "new")}, 11);
    EXPECT_GT(T::keyOfRemote(53), 0);
    EXPECT_EQ(T::lastUpdateSeq(), 11);
}

TYPED_TEST_P(WriteClassContract, ReceivedTextHoldingANulFailsTheChecksAndIsCounted) {
    using T = TestFixture;
    receive({T::payload(TypeParam::kAdd, 61, "kept")}, 1);
    const int kept = T::keyOfRemote(61);
    ASSERT_GT(kept, 0);
    const auto before = T::snapshot();
    int seq = 2;
    for (const auto& f : TypeParam::kTextFields) {
        SCOPED_TRACE(f.payloadKey);
        for (const auto& [operation, deviceKey] : {std::pair{TypeParam::kAdd, 62}, std::pair{TypeParam::kUpdate, 61}}) {
            fnd::Value op = T::payload(operation, deviceKey, "plain");
            op[f.payloadKey] = std::string("cut\0short", 9);
            receive({op}, seq);
            EXPECT_EQ(T::lastUpdateSeq(), seq++) << operation << " is skipped, and its number stored";
        }
    }
    EXPECT_EQ(T::keyOfRemote(62), 0);
    EXPECT_EQ(T::snapshot(), before);
}

TYPED_TEST_P(WriteClassContract, AWriteBlockedByALockedLedgerStopsTheBatchAndComesAgain) {
    using T = TestFixture;
    receive({T::payload(TypeParam::kAdd, 71, "first")}, 1);
    ASSERT_GT(T::keyOfRemote(71), 0);
    const fnd::ValueList batch{entry(2, *SyncOperation::encode(T::payload(TypeParam::kAdd, 72, "second"))),
                               entry(3, *SyncOperation::encode(T::payload(TypeParam::kUpdate, 71, "changed"))),
                               entry(4, *SyncOperation::encode(T::payload(TypeParam::kDelete, 71, "")))};
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db::databasePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(DbSync::applyDownloadedBatch(batch));
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(T::lastUpdateSeq(), 1) << "the blocked add stays unhandled";
    EXPECT_EQ(T::keyOfRemote(72), 0);

    EXPECT_TRUE(DbSync::applyDownloadedBatch(batch));  // downloaded again
    EXPECT_EQ(T::lastUpdateSeq(), 4);
    EXPECT_EQ(number(fnd::sql("SELECT count(*) FROM %@ WHERE deviceKey = 72;", fnd::SqlFragment(T::table()))), 1);
    EXPECT_EQ(T::keyOfRemote(71), 0);
    EXPECT_FALSE(transactionOpen());
}

// What the class writes, here and as received, in a group and outside one, comes back from a
// backup of the ledger on both of the restore's paths.
TYPED_TEST_P(WriteClassContract, WhatItWritesComesBackFromABackup) {
    using T = TestFixture;
    joinGroup();
    const int kept = TypeParam::add("Bob's first");
    ASSERT_GT(kept, 0);
    ASSERT_TRUE(TypeParam::update(kept, "Bob's second"));
    const int gone = TypeParam::add("gone");
    ASSERT_TRUE(TypeParam::remove(gone));
    receive({T::payload(TypeParam::kAdd, 41, "O'Brien"), T::payload(TypeParam::kUpdate, 41, earlierVersionsText())}, 1);
    run("UPDATE SyncInfo SET inAGroup = 'N';");
    ASSERT_GT(TypeParam::add("solo"), 0);
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

REGISTER_TYPED_TEST_SUITE_P(WriteClassContract, LocalAddUpdateDeleteQueueTheirOperationsInAGroup,
                            ReceivedAddUpdateDeleteFromAnotherDevice, InjectedSqlInEveryTextFieldIsStoredAsPlainText,
                            TextsOfAnyLengthGoAndOnlyForeignIdentifiersOrTheSizeOfAChangeAreRefused,
                            AForcedFailureLeavesNoPartialRowsAndQueuesNothing, ASequenceNumberAlreadyStoredIsSkipped,
                            ReceivedTextHoldingANulFailsTheChecksAndIsCounted,
                            AWriteBlockedByALockedLedgerStopsTheBatchAndComesAgain, WhatItWritesComesBackFromABackup);

// The same contract for a write whose rows have no origin pair of their own and are found by what
// they belong to (a budget by its subcategory and period): one operation that adds or replaces
// rows. A write class joins with one traits struct per operation:
//
//   struct BudgetFutureWrites {
//       static constexpr const char* kTable = "BudgetFuture";          // the table it writes
//       static constexpr const char* kOperation = "PerformBudgetFuture";
//       static inline const std::vector<TextField> kTextFields = {};   // text fields and their columns
//       static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
//       static void prepare();                   // rows the writes need, before each test
//       static bool write(int n);                // a local write, the n-th of different values
//       static SyncOperation received(int n, const std::string& deviceId);  // a peer's write of them
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(BudgetFuture, WriteOperationContract, BudgetFutureWrites);
template <class Writes>
class WriteOperationContract : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        Writes::prepare();
    }
    // Every row of the table, every column as text.
    static std::vector<std::string> snapshot() {
        std::vector<std::string> rows;
        fnd::SqlStatement statement(Utilities::theDateBase(),
                                    fnd::sql("SELECT * FROM %@ ORDER BY rowid;", fnd::SqlFragment(Writes::kTable)));
        while (statement.step()) {
            std::string row;
            for (int c = 0; c < statement.columnCount(); ++c) row += statement.columnText(c) + "|";
            rows.push_back(row);
        }
        return rows;
    }
    static int lastUpdateSeq() { return number("SELECT lastUpdateSeq FROM SyncInfo;"); }
    static fnd::Value payload(int n, const std::string& deviceId = kRemote) {
        return Writes::received(n, deviceId).dictionary();
    }
    static void refuse(const std::string& when) { refuseWith("refuse", when); }
};

TYPED_TEST_SUITE_P(WriteOperationContract);

TYPED_TEST_P(WriteOperationContract, ALocalWriteIsQueuedInAGroupOnly) {
    using T = TestFixture;
    joinGroup();
    const auto before = T::snapshot();
    ASSERT_TRUE(TypeParam::write(1));
    EXPECT_NE(T::snapshot(), before);
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["Operation"], fnd::Value(TypeParam::kOperation));
    EXPECT_EQ(ops[0]["deviceId"], fnd::Value(DbSync::getDeviceID()));
    EXPECT_EQ(T::lastUpdateSeq(), 0) << "local changes leave the sequence alone";

    run("UPDATE SyncInfo SET inAGroup = 'N';");
    ASSERT_TRUE(TypeParam::write(2));
    EXPECT_EQ(outbox().size(), 1u) << "outside a group nothing more is queued";
}

TYPED_TEST_P(WriteOperationContract, AReceivedWriteIsStoredWithItsNumberAndNeverQueued) {
    using T = TestFixture;
    joinGroup();
    const auto before = T::snapshot();
    receive({T::payload(1)}, 1);
    const auto after = T::snapshot();
    EXPECT_NE(after, before);
    EXPECT_EQ(T::lastUpdateSeq(), 1);
    receive({T::payload(2)}, 1);
    EXPECT_EQ(T::snapshot(), after) << "a number already stored is skipped";
    receive({T::payload(2)}, 2);
    EXPECT_NE(T::snapshot(), after);
    EXPECT_EQ(T::lastUpdateSeq(), 2);
    EXPECT_TRUE(outbox().empty()) << "received changes are never queued again";
}

TYPED_TEST_P(WriteOperationContract, InjectedSqlInEveryTextFieldIsStoredAsPlainText) {
    using T = TestFixture;
    const int categories = number("SELECT count(*) FROM Category;");
    fnd::Value op = T::payload(1);
    for (const auto& f : TypeParam::kTextFields) op[f.payloadKey] = injected(f.payloadKey, f.payloadKey);
    receive({op}, 1);
    for (const auto& f : TypeParam::kTextFields)
        EXPECT_EQ(number(fnd::sql("SELECT count(*) FROM %@ WHERE %@ = %@;", fnd::SqlFragment(TypeParam::kTable),
                                  fnd::SqlFragment(f.column), injected(f.payloadKey, f.payloadKey))),
                  1)
            << f.column;
    EXPECT_EQ(number("SELECT count(*) FROM Category;"), categories);
    EXPECT_EQ(T::lastUpdateSeq(), 1);
}

// Texts are applied as written whatever their length; a sender or reference that is no identifier
// of the app's form, and a received change is skipped whole and counted.
TYPED_TEST_P(WriteOperationContract, LongTextsGoAndForeignIdentifiersAreRefused) {
    using T = TestFixture;
    if (!TypeParam::kTextFields.empty()) {
        fnd::Value op = T::payload(1);
        for (const auto& f : TypeParam::kTextFields) op[f.payloadKey] = fnd::sqlEscape(earlierVersionsText());
        receive({op}, T::lastUpdateSeq() + 1);
        for (const auto& f : TypeParam::kTextFields)
            EXPECT_EQ(number(fnd::sql("SELECT count(*) FROM %@ WHERE %@ = %@;", fnd::SqlFragment(TypeParam::kTable),
                                      fnd::SqlFragment(f.column), earlierVersionsText())),
                      1)
                << f.column;
    }
    SyncStatus::forgetGroup();
    const auto before = T::snapshot();
    const int seq = T::lastUpdateSeq();
    std::vector<fnd::Value> refused;
    // (An operation named by its record's origin pair carries no sender of its own.)
    if (fnd::Value op = T::payload(2, foreignIdentifier()); op["deviceId"].asString() == foreignIdentifier())
        refused.push_back(op);
    for (const auto& id : TypeParam::kReferenceIds) {
        refused.push_back(T::payload(2));
        refused.back()[id] = foreignIdentifier();
    }
    if (refused.empty()) return;
    receive(refused, seq + 1);
    EXPECT_EQ(T::lastUpdateSeq(), seq + static_cast<int>(refused.size()));
    EXPECT_EQ(T::snapshot(), before);
    EXPECT_EQ(number("SELECT count(*) FROM DeviceInfo WHERE length(deviceId) > 36;"), 0) << "no row for a stranger";
    EXPECT_TRUE(SyncStatus::unappliedLine());
}

TYPED_TEST_P(WriteOperationContract, AForcedFailureLeavesNoPartialRowsAndQueuesNothing) {
    using T = TestFixture;
    joinGroup();
    const auto before = T::snapshot();
    const std::string table = TypeParam::kTable;
    T::refuse("BEFORE INSERT ON " + table);
    refuseWith("refuseChange", "BEFORE UPDATE ON " + table);
    EXPECT_FALSE(TypeParam::write(1));
    run("DROP TRIGGER refuse; DROP TRIGGER refuseChange;");
    EXPECT_EQ(T::snapshot(), before);
    EXPECT_TRUE(outbox().empty());
    EXPECT_FALSE(transactionOpen());

    // A received write stores its number last: a refusal there undoes the whole change.
    T::refuse("BEFORE UPDATE OF lastUpdateSeq ON SyncInfo WHEN NEW.lastUpdateSeq = 1");
    receive({T::payload(1)}, 1);
    run("DROP TRIGGER refuse;");
    EXPECT_EQ(T::snapshot(), before);
    EXPECT_FALSE(transactionOpen());
}

// What the operation writes, here and as received, in a group and outside one, comes back from a
// backup of the ledger on both of the restore's paths.
TYPED_TEST_P(WriteOperationContract, WhatItWritesComesBackFromABackup) {
    using T = TestFixture;
    joinGroup();
    ASSERT_TRUE(TypeParam::write(1));
    receive({T::payload(2)}, 1);
    run("UPDATE SyncInfo SET inAGroup = 'N';");
    ASSERT_TRUE(TypeParam::write(3));
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

REGISTER_TYPED_TEST_SUITE_P(WriteOperationContract, ALocalWriteIsQueuedInAGroupOnly,
                            AReceivedWriteIsStoredWithItsNumberAndNeverQueued,
                            InjectedSqlInEveryTextFieldIsStoredAsPlainText, LongTextsGoAndForeignIdentifiersAreRefused,
                            AForcedFailureLeavesNoPartialRowsAndQueuesNothing, WhatItWritesComesBackFromABackup);

}  // namespace synctest
