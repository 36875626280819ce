// A family on one machine: brivane-sync and three brivane processes, each with its own Documents
// folder, on loopback. One creates the group, two join and receive its state; then each changes
// records of every kind, and after the change signals all three ledgers hold the same rows, the same
// account movements and the same account balances.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "family/DeviceProcess.h"
#include "server/RelayProcess.h"
#include "support/IncompressibleText.h"

namespace {

using family::DeviceProcess;

// "<creating device>:<its key there>" of the row of `table` whose key is `key` (an expression over
// the compared row t), "-" when there is none: how a row and its references compare across devices.
std::string originOf(const std::string& table, const std::string& key) {
    return "ifnull((SELECT ifnull(d.deviceId, '') || ':' || o.deviceKey FROM " + table +
           " o LEFT JOIN DeviceInfo d ON d.key = o.deviceIdKey WHERE o.key = " + key + "), '-')";
}

// One row per record of `table`: its origin pair, then the contents joined with '|'.
std::string rowsOf(const std::string& table, std::initializer_list<std::string> contents) {
    std::string joined;
    for (const auto& c : contents) joined += (joined.empty() ? "" : " || '|' || ") + c;
    return "SELECT " + originOf(table, "t.key") + ", " + joined + " FROM " + table + " t";
}

// Amounts differ with the label, so that an edit moves money.
std::string amountFor(const std::string& label) { return std::to_string(10 + label.size()) + ".25"; }

// Days in the past for entries (they count in the current balances) and in the future for the
// recurring definitions' next dates (nothing is generated during the test).
constexpr const char* kEntryDate = "2025-06-15";
constexpr const char* kNextDate = "2031-01-15";

// Records made on the primary before it sends its state: every device has them, and the kinds
// below refer to them by name.
constexpr const char* kFamilyCategory = "Family's category";
constexpr const char* kFamilySubCategory = "Sub before the state";
constexpr const char* kFamilyPayee = "Before the state";
constexpr const char* kFamilyAccount = "Family's account";
constexpr const char* kFamilySavings = "Family's savings";

const std::string kExpenseRows = rowsOf(
    "Expense", {"quote(t.notes)", "quote(t.date)", originOf("Category", "t.catKey"),
                originOf("SubCategory", "t.subCatKey"), "quote(t.amount)", "quote(t.periods)", "quote(t.isDetailEntry)",
                originOf("Expense", "t.masterKey"), originOf("Account", "t.payFrom"), originOf("Payee", "t.payeeKey"),
                originOf("Bill", "t.billKey"), "quote(t.timeStamp)", "quote(t.currency)", "quote(t.currencyAmount)",
                originOf("RecurringExpense", "t.recurringKey"), "quote(t.isCategorySplit)"});

// One kind of replicated record: the driver's fields for a record with a label, and how its table
// is read for the comparison. The label is the record's name or notes where it has one.
struct Kind {
    const char* name;
    std::function<fnd::Value(const std::string& label)> fields;
    std::string rows;  // SELECT origin, contents
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"payee",
         [](const std::string& label) {
             return fnd::Value(
                 fnd::ValueDict{{"name", label}, {"accountNumber", "12-34"}, {"notes", label + "'s notes"}});
         },
         rowsOf("Payee", {"t.name", "quote(t.accountNum)", "quote(t.phoneNum)", "quote(t.webURL)", "quote(t.notes)"})},
        {"category",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label}, {"icon", "Food.png"}});
         },
         rowsOf("Category", {"t.name", "quote(t.icon)"})},
        {"subcategory",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label}, {"icon", "Car.png"}, {"category", kFamilyCategory}});
         },
         rowsOf("SubCategory", {"t.name", "quote(t.icon)", originOf("Category", "t.catKey")})},
        // Expenses and split expenses share the Expense table: each kind compares all its rows, the
        // parts of divided and split expenses included (their movements compare with the others).
        {"expense",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"date", kEntryDate},
                                              {"subcategory", kFamilySubCategory},
                                              {"amount", amountFor(label)},
                                              {"periods", "1"},
                                              {"notes", label},
                                              {"from", kFamilyAccount},
                                              {"payee", kFamilyPayee}});
         },
         kExpenseRows},
        {"splitExpense",
         [](const std::string& label) {
             fnd::ValueList lines;
             for (const char* amount : {"4.50", "7.25"})
                 lines.push_back(fnd::ValueDict{{"subcategory", kFamilySubCategory}, {"amount", amount}});
             return fnd::Value(fnd::ValueDict{{"date", kEntryDate},
                                              {"notes", label},
                                              {"amount", amountFor(label)},
                                              {"from", kFamilyAccount},
                                              {"payee", kFamilyPayee},
                                              {"lines", std::move(lines)}});
         },
         kExpenseRows},
        {"account",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label},
                                              {"type", "Bank"},
                                              {"icon", "Bank.png"},
                                              {"amount", amountFor(label)},
                                              {"date", kEntryDate}});
         },
         rowsOf("Account", {"t.name", "quote(t.accountType)", "quote(t.balance)", "quote(t.balanceDate)",
                            "quote(t.includeAccount)", "quote(t.currency)", "quote(t.icon)"})},
        {"income",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label},
                                              {"date", kEntryDate},
                                              {"amount", amountFor(label)},
                                              {"notes", label + "'s notes"},
                                              {"account", kFamilyAccount}});
         },
         rowsOf("Income", {"t.name", "quote(t.date)", "quote(t.amount)", "quote(t.notes)", "quote(t.masterKey)",
                           originOf("Account", "t.addIncomeTo"), "quote(t.currency)", "quote(t.currencyAmount)",
                           "quote(t.timeStamp)", originOf("RecurringIncome", "t.recurringKey")})},
        {"transfer",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"notes", label},
                                              {"date", kEntryDate},
                                              {"from", kFamilyAccount},
                                              {"to", kFamilySavings},
                                              {"amount", amountFor(label)}});
         },
         rowsOf("Transfer",
                {"t.notes", "quote(t.transferDate)", originOf("Account", "t.fromAccount"),
                 originOf("Account", "t.toAccount"), "quote(t.amount)", originOf("Bill", "t.billKey"),
                 "quote(t.currency)", "quote(t.currencyAmount)", originOf("RecurringTransfer", "t.recurringKey")})},
        {"bill",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"notes", label},
                                              {"type", "0"},
                                              {"payee", kFamilyPayee},
                                              {"amount", amountFor(label)},
                                              {"date", kNextDate},
                                              {"category", kFamilyCategory},
                                              {"subcategory", kFamilySubCategory},
                                              {"from", kFamilyAccount}});
         },
         rowsOf("Bill", {"t.notes",
                         "CASE WHEN t.billType = 0 THEN " + originOf("Payee", "t.payeeKey") + " ELSE " +
                             originOf("Account", "t.payeeKey") + " END",
                         "quote(t.amount)", "quote(t.dueDate)", "quote(t.paid)",
                         "CASE WHEN t.billType = 0 THEN " + originOf("Expense", "t.expenseKey") + " ELSE " +
                             originOf("Transfer", "t.expenseKey") + " END",
                         "quote(t.timeStamp)", "quote(t.billType)", "quote(t.currency)", "quote(t.currencyAmount)",
                         originOf("RecurringBill", "t.recurringKey"), originOf("Category", "t.catKey"),
                         originOf("SubCategory", "t.subCatKey"), originOf("Account", "t.fromAccountKey")})},
        // The recurring definitions. The recurring expense has no name or notes: its label shows
        // only in its amount.
        {"recurringIncome",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label},
                                              {"amount", amountFor(label)},
                                              {"next", kNextDate},
                                              {"frequency", "0"},
                                              {"notes", label + "'s notes"},
                                              {"account", kFamilyAccount}});
         },
         rowsOf("RecurringIncome",
                {"t.name", "quote(t.amount)", "quote(t.startDate)", "quote(t.nextGenDate)", "quote(t.timesAYear)",
                 "quote(t.notes)", "quote(t.modulus)", originOf("Account", "t.addIncomeTo"), "quote(t.currency)",
                 "quote(t.currencyAmount)", "quote(t.endDate)", "quote(t.generateNow)"})},
        {"recurringTransfer",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"name", label},
                                              {"from", kFamilySavings},
                                              {"to", kFamilyAccount},
                                              {"amount", amountFor(label)},
                                              {"frequency", "6"},
                                              {"next", kNextDate}});
         },
         rowsOf(
             "RecurringTransfer",
             {"t.name", originOf("Account", "t.fromAccount"), originOf("Account", "t.toAccount"), "quote(t.amount)",
              "quote(t.timesAYear)", "quote(t.nextGenDate)", "quote(t.modulus)", "quote(t.notes)", "quote(t.currency)",
              "quote(t.currencyAmount)", "quote(t.endDate)", "quote(t.generateNow)", "quote(t.startDate)"})},
        {"recurringBill",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"notes", label},
                                              {"type", "1"},
                                              {"account", kFamilySavings},
                                              {"amount", amountFor(label)},
                                              {"next", kNextDate},
                                              {"frequency", "5"},
                                              {"from", kFamilyAccount}});
         },
         rowsOf("RecurringBill",
                {"t.notes", "quote(t.billType)",
                 "CASE WHEN t.billType = 0 THEN " + originOf("Payee", "t.payeeOrAccountKey") + " ELSE " +
                     originOf("Account", "t.payeeOrAccountKey") + " END",
                 "quote(t.amount)", "quote(t.nextGenDate)", "quote(t.recurringIndex)", "quote(t.modulus)",
                 "quote(t.currency)", "quote(t.currencyAmount)", "quote(t.endDate)", "quote(t.generateNow)",
                 originOf("Category", "t.catKey"), originOf("SubCategory", "t.subCatKey"),
                 originOf("Account", "t.fromAccountKey"), "quote(t.startDate)"})},
        {"recurringExpense",
         [](const std::string& label) {
             return fnd::Value(fnd::ValueDict{{"subcategory", kFamilySubCategory},
                                              {"amount", amountFor(label)},
                                              {"frequency", "7"},
                                              {"next", kNextDate},
                                              {"from", kFamilyAccount},
                                              {"payee", kFamilyPayee}});
         },
         rowsOf("RecurringExpense",
                {"quote(t.amount)", originOf("SubCategory", "t.subCatKey"), originOf("Category", "t.catKey"),
                 "quote(t.timesAYear)", "quote(t.nextGenDate)", "quote(t.modulus)", originOf("Account", "t.payFrom"),
                 originOf("Payee", "t.payee"), "quote(t.notes)", "quote(t.currency)", "quote(t.currencyAmount)",
                 "quote(t.endDate)", "quote(t.generateNow)", "quote(t.startDate)"})},
    };
    return all;
}

const Kind& kind(const std::string& name) {
    for (const Kind& k : kinds())
        if (name == k.name) return k;
    throw std::invalid_argument("no kind " + name);
}

// The account movements, which no device sends: each device makes them from the entries. One row
// per movement, by its account, type and entry.
const std::string kMovements =
    "SELECT " + originOf("Account", "t.accountKey") + " || '|' || t.transType || '|' || CASE t.transType WHEN 1 THEN " +
    originOf("Expense", "t.transKey") + " WHEN 2 THEN " + originOf("Income", "t.transKey") + " WHEN 3 THEN " +
    originOf("Transfer", "t.transKey") + " WHEN 4 THEN " + originOf("Transfer", "t.transKey") + " ELSE " +
    originOf("Account", "t.transKey") +
    " END, quote(t.transAmount) || '|' || quote(t.transDate) || '|' || quote(t.checked) FROM AccountTrans t";

using Rows = std::map<std::string, std::string>;

// The rows of a kind in a device's ledger, read beside the running program.
Rows readRows(const std::string& database, const char* sql) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

class FamilySyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        std::string pattern = (std::filesystem::temp_directory_path() / "brivane-family-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder = pattern;
        std::filesystem::create_directories(folder + "/relay");
        const std::string url = startRelay("0", "2");
        ASSERT_FALSE(url.empty());
        const std::map<std::string, std::string> settings{{"SYNC_URL", url}, {"SIGNAL_URL", url + "/signal/v1"}};
        for (const char* name : {"A", "B", "C"})
            devices.push_back(std::make_unique<DeviceProcess>(name, folder + "/" + name, settings));
        for (auto& device : devices) start(*device);
    }
    // Starts a device and waits until its ledger has settled (a new one takes a second).
    static void start(DeviceProcess& device) {
        device.start();
        for (int waited = 0; waited < 100; ++waited) {
            if (device.command(fnd::ValueDict{{"do", "status"}})["ledgerReady"] == fnd::Value(true)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << device.name() << "'s ledger did not settle";
    }
    // The relay on its data folder and that port ("0": any free one), with that base poll interval
    // for devices that start after it; answers its address.
    std::string startRelay(const std::string& port, const std::string& baseInterval) {
        relay = std::make_unique<relaytest::RelayProcess>(
            std::vector<std::string>{"--data", folder + "/relay", "--port", port, "--base-interval", baseInterval});
        relayUrl = relay->waitUntilListening();
        return relayUrl;
    }
    // Stops the relay and starts it again on its address.
    void restartRelay(const std::string& baseInterval) {
        relay->stop();
        ASSERT_FALSE(startRelay(relayUrl.substr(relayUrl.rfind(':') + 1), baseInterval).empty());
    }
    void TearDown() override {
        devices.clear();
        relay.reset();
        std::error_code ignored;
        if (!HasFailure() && !std::getenv("KEEP")) std::filesystem::remove_all(folder, ignored);
    }

    DeviceProcess& device(int i) { return *devices[i]; }
    static void expectOk(const fnd::Value& reply, const std::string& what) {
        EXPECT_EQ(reply["ok"], fnd::Value(true)) << what << ": " << reply.toJson();
    }
    // Device i adds a record of the kind with that label; the test names it by its label from then on.
    void add(int i, const Kind& kind, const std::string& label) {
        const fnd::Value reply = device(i).command(
            fnd::ValueDict{{"do", "write"}, {"kind", kind.name}, {"op", "add"}, {"fields", kind.fields(label)}});
        expectOk(reply, device(i).name() + " add " + kind.name + " " + label);
        made[label] = reply["origin"];
    }
    // Device i changes the record with label `from` (by its origin pair) to carry label `to`.
    void update(int i, const Kind& kind, const std::string& from, const std::string& to) {
        ASSERT_TRUE(made.count(from)) << from;
        expectOk(device(i).command(fnd::ValueDict{{"do", "write"},
                                                  {"kind", kind.name},
                                                  {"op", "update"},
                                                  {"origin", made[from]},
                                                  {"fields", kind.fields(to)}}),
                 device(i).name() + " update " + kind.name + " " + from);
        made[to] = made[from];
    }
    void remove(int i, const Kind& kind, const std::string& label) {
        ASSERT_TRUE(made.count(label)) << label;
        expectOk(device(i).command(
                     fnd::ValueDict{{"do", "write"}, {"kind", kind.name}, {"op", "delete"}, {"origin", made[label]}}),
                 device(i).name() + " delete " + kind.name + " " + label);
    }
    fnd::Value balances(int i) { return device(i).command(fnd::ValueDict{{"do", "balances"}})["balances"]; }

    // Waits until every running device has sent all it has, the ledgers hold the same rows and
    // movements, and the account screens would show the same balances.
    bool converged(double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (allSentAndEqual()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (auto& d : devices) {
            for (const Kind& kind : kinds())
                for (const auto& [origin, contents] : readRows(d->databasePath(), kind.rows.c_str()))
                    std::cerr << d->name() << " " << kind.name << " " << origin << " " << contents << "\n";
            for (const auto& [movement, contents] : readRows(d->databasePath(), kMovements.c_str()))
                std::cerr << d->name() << " movement " << movement << " " << contents << "\n";
        }
        for (int i = 0; i < static_cast<int>(devices.size()); ++i)
            std::cerr << device(i).name() << " balances " << balances(i).toJson() << "\n";
        return false;
    }
    bool allSentAndEqual() {
        for (auto& d : devices)
            if (d->command(fnd::ValueDict{{"do", "status"}})["outbox"] != fnd::Value(0)) return false;
        std::vector<std::string> compared{kMovements};
        for (const Kind& kind : kinds()) compared.push_back(kind.rows);
        for (const std::string& sql : compared) {
            const Rows first = readRows(devices[0]->databasePath(), sql.c_str());
            for (std::size_t i = 1; i < devices.size(); ++i)
                if (readRows(devices[i]->databasePath(), sql.c_str()) != first) return false;
        }
        const fnd::Value firstBalances = balances(0);
        for (int i = 1; i < static_cast<int>(devices.size()); ++i)
            if (balances(i) != firstBalances) return false;
        return true;
    }
    int count(int i, const Kind& kind, const std::string& contentsStart) {
        int n = 0;
        for (const auto& [origin, contents] : readRows(device(i).databasePath(), kind.rows.c_str()))
            n += contents.rfind(contentsStart, 0) == 0;
        return n;
    }

    // Waits until `done` holds, at most `seconds` of real time (the devices run on the system clock).
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return done();
    }
    // A creates the group, B and C join it and receive its state (with the family's category,
    // payee, subcategory and two accounts), and restart as the prompt asks.
    void formFamily() {
        expectOk(device(0).command(fnd::ValueDict{{"do", "createGroup"},
                                                  {"group", "Family"},
                                                  {"password", "s3cret&more"},
                                                  {"email", "family@example.org"},
                                                  {"device", "Kitchen"}}),
                 "create");
        for (int i : {1, 2})
            expectOk(device(i).command(fnd::ValueDict{{"do", "joinGroup"},
                                                      {"group", "Family"},
                                                      {"password", "s3cret&more"},
                                                      {"device", "Device " + device(i).name()}}),
                     "join " + device(i).name());

        // Records made on the primary before it sends its state travel in the state, and only there.
        add(0, kind("category"), kFamilyCategory);
        add(0, kind("payee"), kFamilyPayee);
        add(0, kind("subcategory"), kFamilySubCategory);
        add(0, kind("account"), kFamilyAccount);
        add(0, kind("account"), kFamilySavings);
        expectOk(device(0).command(fnd::ValueDict{{"do", "sendState"}}), "send");
        for (int i : {1, 2}) {
            expectOk(device(i).command(fnd::ValueDict{{"do", "receiveState"}}), "receive");
            device(i).stop();  // the restart the prompt asks for
            start(device(i));
        }
        ASSERT_TRUE(converged()) << "after the initial data";
        for (int i : {0, 1, 2})
            EXPECT_EQ(count(i, kind("payee"), std::string(kFamilyPayee) + "|"), 1) << device(i).name();
    }

    std::map<std::string, fnd::Value> made;  // the origin pair of each record, by its latest label
    std::string folder;
    std::unique_ptr<relaytest::RelayProcess> relay;
    std::string relayUrl;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

TEST_F(FamilySyncTest, ThreeDevicesConvergeThroughTheRelay) {
    formFamily();
    if (HasFatalFailure()) return;

    // Each device adds, then edits and deletes what another device made.
    for (const Kind& k : kinds())
        for (int i : {0, 1, 2}) add(i, k, std::string(k.name) + " by " + device(i).name());
    ASSERT_TRUE(converged()) << "after the additions";
    for (const Kind& k : kinds()) {
        const std::string by = std::string(k.name) + " by ";
        update(0, k, by + "B", by + "B, edited on A");
        remove(1, k, by + "C");
        update(2, k, by + "A", by + "A, edited on C");
    }
    ASSERT_TRUE(converged()) << "after the edits";
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(count(i, kind("payee"), "payee by B, edited on A|"), 1) << device(i).name();
        EXPECT_EQ(count(i, kind("payee"), "payee by C|"), 0) << device(i).name();
        EXPECT_EQ(count(i, kind("transfer"), "transfer by C|"), 0) << device(i).name();
        EXPECT_EQ(count(i, kind("account"), "account by A, edited on C|"), 1) << device(i).name();
        EXPECT_EQ(count(i, kind("expense"), "'expense by B, edited on A'|"), 1) << device(i).name();
        // A split goes with its parts; a change of it changes its first part only.
        EXPECT_EQ(count(i, kind("splitExpense"), "'splitExpense by C'|"), 0) << device(i).name();
        EXPECT_EQ(count(i, kind("splitExpense"), "'splitExpense by A'|"), 2) << device(i).name();
        EXPECT_EQ(count(i, kind("splitExpense"), "'splitExpense by A, edited on C'|"), 1) << device(i).name();
    }
    // Four accounts are left (the family's two, A's and B's), each with one balance.
    const fnd::Value left = balances(0);
    ASSERT_TRUE(left.isDict()) << left.toJson();
    EXPECT_EQ(left.dict()->size(), 4u) << left.toJson();

    // A device away for a while catches up when it comes back.
    device(2).stop();
    for (const Kind& k : kinds()) {
        add(0, k, std::string(k.name) + " while C was away");
        update(1, k, std::string(k.name) + " by B, edited on A", std::string(k.name) + " by B again");
    }
    start(device(2));
    ASSERT_TRUE(converged()) << "after C came back";
    for (int i : {0, 1, 2}) EXPECT_EQ(count(i, kind("payee"), "payee while C was away|"), 1) << device(i).name();
}

// After the relay stops and starts again, each device's change-signal stream connects again: a change
// made on A reaches B by the ring alone (polls come every 10 minutes here), whether A writes before
// B's stream is back (it then reads the node's value as it connects) or after.
TEST_F(FamilySyncTest, AChangeAfterARelayRestartReachesTheOtherDeviceByTheChangeSignal) {
    restartRelay("600");
    if (HasFatalFailure()) return;
    formFamily();
    if (HasFatalFailure()) return;
    for (int pauseMs : {0, 700, 1400, 2100}) {
        restartRelay("600");
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const std::string label = "Written " + std::to_string(pauseMs) + " ms after a restart";
        add(0, kind("payee"), label);
        EXPECT_TRUE(waitFor([&] { return count(1, kind("payee"), label + "|") == 1; }, 10)) << label;
    }
}

// Changes of about 0.9 MB each, more than one reply of the relay holds, reach a device that was away;
// a change the relay would refuse is refused at the write, and what is written after it still syncs.
TEST_F(FamilySyncTest, LargeChangesReachADeviceThatWasAwayAndOneTooLargeIsRefusedAtTheWrite) {
    formFamily();
    if (HasFatalFailure()) return;
    device(2).stop();
    for (unsigned i = 0; i < 40; ++i)
        add(0, kind("expense"), "Large " + std::to_string(i) + ": " + testenv::incompressibleText(780'000, i + 1));

    const fnd::Value refused = device(0).command(
        fnd::ValueDict{{"do", "write"},
                       {"kind", "expense"},
                       {"op", "add"},
                       {"fields", kind("expense").fields("Too large: " + testenv::incompressibleText(1'200'000))}});
    EXPECT_EQ(refused["ok"], fnd::Value(false)) << refused.toJson().substr(0, 300);
    EXPECT_NE(refused["error"].asString().find("notes are too long to sync"), std::string::npos)
        << refused["error"].asString();
    add(0, kind("expense"), "After the refused one");

    // By origin: the length of the notes and their last characters.
    const std::string largeNotes = "SELECT " + originOf("Expense", "t.key") +
                                   ", length(t.notes) || '|' || substr(t.notes, -16) FROM Expense t WHERE "
                                   "substr(t.notes, 1, 6) IN ('Large ', 'After ', 'Too la')";
    const auto sent = [&] { return device(0).command(fnd::ValueDict{{"do", "status"}})["outbox"] == fnd::Value(0); };
    ASSERT_TRUE(waitFor(sent, 120)) << "A sent its changes";
    const Rows onA = readRows(device(0).databasePath(), largeNotes.c_str());
    ASSERT_EQ(onA.size(), 41u);

    start(device(2));
    EXPECT_TRUE(waitFor([&] { return readRows(device(2).databasePath(), largeNotes.c_str()) == onA; }, 120))
        << "C holds " << readRows(device(2).databasePath(), largeNotes.c_str()).size() << " of them";
    EXPECT_TRUE(waitFor([&] { return readRows(device(1).databasePath(), largeNotes.c_str()) == onA; }, 60))
        << "B holds " << readRows(device(1).databasePath(), largeNotes.c_str()).size() << " of them";
}

}  // namespace
