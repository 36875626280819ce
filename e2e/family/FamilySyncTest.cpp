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
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "family/DeviceProcess.h"
#include "family/FamilyFolder.h"
#include "server/RelayProcess.h"
#include "support/CountingPassThrough.h"
#include "support/IncompressibleText.h"
#include "wire/SyncLimits.h"

namespace {

using family::DeviceProcess;
using family::FamilyFolder;
using family::kPatience;
using family::waitFor;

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
        sqlite3_busy_timeout(db, static_cast<int>(kPatience * 1000));
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto text = [&](int column) {
                    const unsigned char* t = sqlite3_column_text(statement, column);
                    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL");
                };
                rows[text(0)] = text(1);
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

class FamilySyncTest : public ::testing::Test {
protected:
    // The family's devices; the first creates the group.
    virtual std::vector<const char*> deviceNames() const { return {"A", "B", "C"}; }

    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        folder = std::make_unique<FamilyFolder>("brivane-family");
        ASSERT_FALSE(folder->path().empty());
        const std::string url = startRelay("0", "2");
        ASSERT_FALSE(url.empty());
        for (const char* name : deviceNames())
            devices.push_back(
                std::make_unique<DeviceProcess>(name, folder->path() + "/" + name, relaySettings(name, url)));
        for (auto& device : devices) start(*device);
    }
    // The settings of a device that reaches the relay at `url`.
    virtual std::map<std::string, std::string> relaySettings(const std::string& /*device*/, const std::string& url) {
        return {{"SYNC_URL", url}, {"SIGNAL_URL", url + "/signal/v1"}};
    }
    // Starts a device and waits until its ledger has settled (a new one takes a second).
    static void start(DeviceProcess& device) {
        if (!device.startSettled()) ADD_FAILURE() << device.name() << "'s ledger did not settle";
    }
    // The relay on its data folder and that port ("0": any free one), with that base poll interval
    // for devices that start after it; answers its address.
    std::string startRelay(const std::string& port, const std::string& baseInterval) {
        relay = std::make_unique<relaytest::RelayProcess>(std::vector<std::string>{
            "--data", folder->path() + "/relay", "--port", port, "--base-interval", baseInterval});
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
        folder.reset();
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
    bool converged() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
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
    // Whether device i has sent all it has: its outbox is empty.
    bool sentAll(int i) { return device(i).command(fnd::ValueDict{{"do", "status"}})["outbox"] == fnd::Value(0); }
    bool allSentAndEqual() {
        for (int i = 0; i < static_cast<int>(devices.size()); ++i)
            if (!sentAll(i)) return false;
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
    // Whether every device's sync cycle has a poll armed.
    bool allPolling() {
        for (auto& d : devices)
            if (d->command(fnd::ValueDict{{"do", "status"}})["polling"] != fnd::Value(true)) return false;
        return true;
    }
    int count(int i, const Kind& kind, const std::string& contentsStart) {
        int n = 0;
        for (const auto& [origin, contents] : readRows(device(i).databasePath(), kind.rows.c_str()))
            n += contents.rfind(contentsStart, 0) == 0;
        return n;
    }

    // The devices in `order` stop (or are killed, where `killed` says so), the relay comes back on its
    // address, and the devices start and send all they have one after the other, in that order;
    // `sent(i)` runs once device i has sent all it had.
    void restartInOrder(const std::vector<int>& order, const std::function<bool()>& killed,
                        const std::function<void(int)>& sent) {
        for (int i : order) killed() ? device(i).kill() : device(i).stop();
        ASSERT_FALSE(startRelay(relayUrl.substr(relayUrl.rfind(':') + 1), "2").empty());
        for (int i : order) {
            start(device(i));
            EXPECT_TRUE(waitFor([&] { return sentAll(i); })) << device(i).name() << " sent all it had";
            sent(i);
        }
    }
    // The value of `sql` in device i's ledger ("" when it answers no row).
    std::string valueOn(int i, const std::string& sql) {
        const Rows rows = readRows(device(i).databasePath(), ("SELECT 1, (" + sql + ")").c_str());
        return rows.empty() ? std::string() : rows.begin()->second;
    }
    // How many rows of device i name a record its ledger does not hold (entries, transfers,
    // subcategories, movements), and the line of received changes it could not apply ("": none).
    void expectNothingDanglingOrUnapplied(int i) {
        EXPECT_EQ(valueOn(i,
                          "SELECT (SELECT count(*) FROM Expense WHERE subCatKey NOT IN (SELECT key FROM "
                          "SubCategory) OR catKey NOT IN (SELECT key FROM Category) OR (payFrom <> 0 AND payFrom "
                          "NOT IN (SELECT key FROM Account))) + (SELECT count(*) FROM Transfer WHERE fromAccount "
                          "NOT IN (SELECT key FROM Account) OR toAccount NOT IN (SELECT key FROM Account)) + "
                          "(SELECT count(*) FROM SubCategory WHERE catKey NOT IN (SELECT key FROM Category)) + "
                          "(SELECT count(*) FROM AccountTrans WHERE accountKey NOT IN (SELECT key FROM Account))"),
                  "0")
            << device(i).name() << ": no row names a record the ledger does not hold";
        EXPECT_EQ(device(i).command(fnd::ValueDict{{"do", "status"}})["refused"], fnd::Value(""))
            << device(i).name() << ": every received change applied";
    }

    // The first device creates the group "Family" (as "Kitchen") and the others join it.
    void createAndJoin() {
        expectOk(device(0).command(fnd::ValueDict{{"do", "createGroup"},
                                                  {"group", "Family"},
                                                  {"password", "s3cret&more"},
                                                  {"email", "family@example.org"},
                                                  {"device", "Kitchen"}}),
                 "create");
        for (int i = 1; i < static_cast<int>(devices.size()); ++i)
            expectOk(device(i).command(fnd::ValueDict{{"do", "joinGroup"},
                                                      {"group", "Family"},
                                                      {"password", "s3cret&more"},
                                                      {"device", "Device " + device(i).name()}}),
                     "join " + device(i).name());
    }
    // A creates the group, B and C join it and receive its state (with the family's category,
    // payee, subcategory and two accounts), and restart as the prompt asks.
    void formFamily() {
        createAndJoin();
        const int members = static_cast<int>(devices.size());

        // Records made on the primary before it sends its state go to the relay first, and the state
        // stands after them: the receivers take them with it and are not sent them again.
        add(0, kind("category"), kFamilyCategory);
        add(0, kind("payee"), kFamilyPayee);
        add(0, kind("subcategory"), kFamilySubCategory);
        add(0, kind("account"), kFamilyAccount);
        add(0, kind("account"), kFamilySavings);
        expectOk(device(0).command(fnd::ValueDict{{"do", "sendState"}}), "send");
        // The relay holds the state for a minute: every device receives it before any restarts.
        for (int i = 1; i < members; ++i)
            expectOk(device(i).command(fnd::ValueDict{{"do", "receiveState"}}), "receive");
        for (int i = 1; i < members; ++i) {
            device(i).stop();  // the restart the prompt asks for
            start(device(i));
        }
        ASSERT_TRUE(converged()) << "after the initial data";
        for (int i = 0; i < members; ++i)
            EXPECT_EQ(count(i, kind("payee"), std::string(kFamilyPayee) + "|"), 1) << device(i).name();
    }

    std::map<std::string, fnd::Value> made;  // the origin pair of each record, by its latest label
    std::unique_ptr<FamilyFolder> folder;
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
    // A device polls once its version check is answered, and sends nothing before: the restarts
    // begin once every device polls.
    ASSERT_TRUE(waitFor([&] { return allPolling(); }));
    for (int pauseMs : {0, 700, 1400, 2100}) {
        restartRelay("600");
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const std::string label = "Written " + std::to_string(pauseMs) + " ms after a restart";
        add(0, kind("payee"), label);
        EXPECT_TRUE(waitFor([&] { return count(1, kind("payee"), label + "|") == 1; })) << label;
    }
}

// Changes with notes longer than a form takes, more than one reply of the relay holds, reach a device
// that was away; notes that no change can carry are refused at the write, and what is written after
// them still syncs.
TEST_F(FamilySyncTest, LargeChangesReachADeviceThatWasAwayAndOneTooLargeIsRefusedAtTheWrite) {
    formFamily();
    if (HasFatalFailure()) return;
    device(2).stop();
    const auto notesOf = [](const std::string& start, std::size_t characters, unsigned seed) {
        return start + testenv::incompressibleText(characters - start.size(), seed);
    };
    constexpr unsigned kLarge = wire::SyncLimits::kDownloadOperations + 10;
    for (unsigned i = 0; i < kLarge; ++i)
        add(0, kind("expense"), notesOf("Large " + std::to_string(i) + ": ", 15000, i + 1));

    const fnd::Value refused = device(0).command(fnd::ValueDict{
        {"do", "write"},
        {"kind", "expense"},
        {"op", "add"},
        {"fields", kind("expense").fields(notesOf("Too large: ", wire::SyncLimits::kOperationJsonBytes, 1))}});
    EXPECT_EQ(refused["ok"], fnd::Value(false)) << refused.toJson().substr(0, 300);
    EXPECT_NE(refused["error"].asString().find("notes are too long to sync"), std::string::npos)
        << refused["error"].asString();
    add(0, kind("expense"), "After the refused one");

    // By origin: the length of the notes and their last characters.
    const std::string largeNotes = "SELECT " + originOf("Expense", "t.key") +
                                   ", length(t.notes) || '|' || substr(t.notes, -16) FROM Expense t WHERE "
                                   "substr(t.notes, 1, 6) IN ('Large ', 'After ', 'Too la')";
    ASSERT_TRUE(waitFor([&] { return sentAll(0); })) << "A sent its changes";
    const Rows onA = readRows(device(0).databasePath(), largeNotes.c_str());
    ASSERT_EQ(onA.size(), kLarge + 1);

    start(device(2));
    EXPECT_TRUE(waitFor([&] { return readRows(device(2).databasePath(), largeNotes.c_str()) == onA; }))
        << "C holds " << readRows(device(2).databasePath(), largeNotes.c_str()).size() << " of them";
    EXPECT_TRUE(waitFor([&] { return readRows(device(1).databasePath(), largeNotes.c_str()) == onA; }))
        << "B holds " << readRows(device(1).databasePath(), largeNotes.c_str()).size() << " of them";
}

// ---- What an earlier version wrote ----

// The budget settings of the family's subcategories, by subcategory.
const std::string kBudgetRows =
    "SELECT " + originOf("SubCategory", "t.subCatKey") +
    ", quote(t.budgetType) || '|' || quote(t.cycle) || '|' || quote(t.startDate) || '|' || quote(t.endDate) || '|' || "
    "quote(t.amount) FROM BudgetSettings t";

// Texts longer than today's forms take, in records of every kind written on A, reach every device as
// written. Then A hands on what a device of an earlier version queued, under that device's
// identifier in lower case: a payee and a subcategory with long texts, three expenses in that
// subcategory and a later change of one, and a budget whose start "-1" stands for today. B and C
// apply every one of them and end with the same rows. A change no operation can carry is refused
// at A's write, and nothing of it is queued.
TEST_F(FamilySyncTest, WhatAnEarlierVersionWroteIsAppliedAsWrittenOnEveryDevice) {
    formFamily();
    if (HasFatalFailure()) return;
    const auto longText = [](const std::string& start, std::size_t characters, unsigned seed) {
        return start + testenv::incompressibleText(characters - start.size(), seed);
    };
    unsigned seed = 1;
    for (const Kind& k : kinds()) add(0, k, longText(std::string(k.name) + " of old ", 15000, seed++));
    ASSERT_TRUE(converged()) << "the long texts reached every device";

    const std::string earlier = "a1b2c3d4-0000-4000-8000-00000000beef";
    const auto written = [&](const std::string& kindName, const std::string& op, const fnd::Value& fields,
                             const fnd::Value& origin = {}) {
        fnd::Value command = fnd::ValueDict{{"do", "write"}, {"kind", kindName}, {"op", op}, {"fields", fields}};
        if (!origin.isNull()) command["origin"] = origin;
        const fnd::Value reply = device(0).command(command);
        EXPECT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson().substr(0, 300);
        return reply;
    };
    // What the earlier device queued: the operation A's own write made, under the earlier device's
    // identifier and keys of its own.
    const auto handOn = [&](fnd::Value op) {
        op["deviceId"] = earlier;
        const fnd::Value reply = device(0).command(fnd::ValueDict{{"do", "queueRaw"}, {"operation", op}});
        EXPECT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
    };
    const std::string payeeName = longText("Earlier payee ", 150, 20);
    fnd::Value op =
        written("payee", "add",
                fnd::ValueDict{{"name", payeeName}, {"notes", longText("Earlier notes ", 15000, 21)}})["operation"];
    op["deviceKey"] = 7001;
    handOn(op);
    const std::string subName = longText("Earlier sub ", 150, 22);
    op = written("subcategory", "add",
                 fnd::ValueDict{{"name", subName}, {"icon", "Car.png"}, {"category", kFamilyCategory}})["operation"];
    op["deviceKey"] = 7002;
    handOn(op);
    fnd::Value firstExpense;
    for (int i = 0; i < 3; ++i) {
        fnd::Value fields = kind("expense").fields("Earlier expense " + std::to_string(i));
        fields["notes"] = longText("Earlier expense " + std::to_string(i) + " ", 15000, 30 + i);
        const fnd::Value reply = written("expense", "add", fields);
        if (i == 0) firstExpense = reply["origin"];
        op = reply["operation"];
        op["expenseDeviceKeys"] = fnd::ValueList{fnd::Value(7010 + i)};
        op["subcategoryDeviceId"] = earlier;
        op["subcategoryDeviceKey"] = 7002;
        handOn(op);
    }
    fnd::Value edit = kind("expense").fields("Earlier expense edited");
    edit["amount"] = "99.75";
    op = written("expense", "update", edit, firstExpense)["operation"];
    op["expenseDeviceKey"] = 7010;
    op["subcategoryDeviceId"] = earlier;
    op["subcategoryDeviceKey"] = 7002;
    handOn(op);
    const std::string primary = device(0).command(fnd::ValueDict{{"do", "status"}})["deviceId"].asString();
    handOn(fnd::ValueDict{{"Operation", "SetBudget2"},
                          {"categoryDeviceId", primary},
                          {"categoryDeviceKey", made[kFamilyCategory]["key"]},
                          {"subcategoryDeviceId", primary},
                          {"subcategoryDeviceKey", made[kFamilySubCategory]["key"]},
                          {"expenseType", 1},
                          {"amount", "250.00"},
                          {"budgetCycle", 0},
                          {"startDate", "-1"},
                          {"rolloverOnOff", "False"},
                          {"rolloverBalance", "0.00"},
                          {"budgetType", "E"},
                          {"modulus", 0},
                          {"cleanHistory", "False"}});

    // A change whose operation would be larger than any device takes.
    const fnd::Value refused = device(0).command(
        fnd::ValueDict{{"do", "write"},
                       {"kind", "payee"},
                       {"op", "add"},
                       {"fields", kind("payee").fields(std::string(wire::SyncLimits::kOperationJsonBytes, 'n'))}});
    EXPECT_EQ(refused["ok"], fnd::Value(false));
    EXPECT_NE(refused["error"].asString().find("too long to sync"), std::string::npos) << refused["error"].asString();

    // B and C, which received them all, hold the same rows, movements, balances and budgets.
    std::vector<std::string> compared{kMovements, kBudgetRows};
    for (const Kind& k : kinds()) compared.push_back(k.rows);
    const auto sameOnBAndC = [&] {
        for (const std::string& sql : compared)
            if (readRows(device(1).databasePath(), sql.c_str()) != readRows(device(2).databasePath(), sql.c_str()))
                return false;
        return balances(1) == balances(2);
    };
    const std::string fromEarlier =
        "SELECT 'n', (SELECT count(*) FROM Payee p JOIN DeviceInfo d ON d.key = p.deviceIdKey WHERE d.deviceId = '" +
        earlier + "' AND p.name = '" + payeeName +
        "') || '|' || (SELECT count(*) FROM Expense e JOIN SubCategory s ON " + "s.key = e.subCatKey WHERE s.name = '" +
        subName + "' AND s.deviceKey = 7002) || '|' || (SELECT amount FROM " +
        "Expense WHERE deviceKey = 7010) || '|' || (SELECT startDate = date('now', 'localtime') FROM BudgetSettings " +
        "WHERE subCatKey = (SELECT key FROM SubCategory WHERE name = '" + kFamilySubCategory + "'))";
    const auto fromEarlierOn = [&](int i) { return readRows(device(i).databasePath(), fromEarlier.c_str())["n"]; };
    for (int i : {1, 2})
        EXPECT_TRUE(waitFor([&] { return fromEarlierOn(i) == "1|3|99.75|1"; }))
            << device(i).name() << ": " << fromEarlierOn(i);
    EXPECT_TRUE(waitFor(sameOnBAndC));
    for (int i : {1, 2})
        EXPECT_EQ(device(i).command(fnd::ValueDict{{"do", "status"}})["refused"].asString(), "") << device(i).name();
    // B and C hold what A sent before A has heard every reply: A's outbox empties by itself.
    EXPECT_TRUE(waitFor([&] { return sentAll(0); })) << "nothing of the refused change";
}

// ---- A family of two under seeded random writes ----

// Two devices and the relay; each device writes a seeded random series through the write classes,
// hostile writes among them, and sends what a peer of another version (or a hostile one) would.
class FamilyOfTwoTest : public FamilySyncTest {
protected:
    std::vector<const char*> deviceNames() const override { return {"A", "B"}; }

    static constexpr const char* kChecking = "Property checking";
    static constexpr const char* kSavings = "Property savings";
    static constexpr long long kOpeningCents = 100000;

    // A record the test made and still expects: its kind, the device that made it, its origin, its
    // addition as it was queued, and what it moves on each account (cents, by account name).
    struct Written {
        int device = 0;
        std::string kind;
        fnd::Value origin;
        fnd::Value addition;
        std::map<std::string, long long> moves;
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    static std::string amountText(long long cents) {
        return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
    }
    long long randomCents() { return 1 + pick(250000); }
    std::string randomDate() { return "2025-0" + std::to_string(2 + pick(8)) + "-" + std::to_string(10 + pick(18)); }
    std::string randomText() {
        static const char* const texts[] = {"Café crème", "東京の昼食",      "שלום עולם",         "🎉 party's",
                                            "tab\there",  "esc\x1b[31m red", "bell\x07 and \x01", "plain"};
        return texts[pick(static_cast<int>(std::size(texts)))];
    }
    const char* randomAccount() { return pick(2) ? kChecking : kSavings; }

    fnd::Value write(int i, const std::string& kind, const std::string& op, fnd::Value fields,
                     const fnd::Value& origin = {}) {
        fnd::Value command = fnd::ValueDict{{"do", "write"}, {"kind", kind}, {"op", op}, {"fields", std::move(fields)}};
        if (!origin.isNull()) command["origin"] = origin;
        return device(i).command(command);
    }

    // The fields and the moves of a new entry of that kind, with amounts of this test's choosing.
    std::pair<fnd::Value, std::map<std::string, long long>> entry(const std::string& kind) {
        const long long cents = randomCents();
        const std::string amount = amountText(cents);
        if (kind == "income") {
            const char* account = randomAccount();
            return {fnd::ValueDict{{"name", randomText()},
                                   {"date", randomDate()},
                                   {"amount", amount},
                                   {"notes", randomText()},
                                   {"account", account}},
                    {{account, cents}}};
        }
        if (kind == "transfer") {
            const char* from = randomAccount();
            const char* to = from == kChecking ? kSavings : kChecking;
            return {
                fnd::ValueDict{
                    {"notes", randomText()}, {"date", randomDate()}, {"from", from}, {"to", to}, {"amount", amount}},
                {{from, -cents}, {to, cents}}};
        }
        const char* from = randomAccount();
        if (kind == "splitExpense") {
            fnd::ValueList lines;
            long long total = 0;
            for (int n = 1 + pick(3); n > 0; --n) {
                const long long line = randomCents();
                total += line;
                lines.push_back(fnd::ValueDict{{"subcategory", kFamilySubCategory}, {"amount", amountText(line)}});
            }
            return {fnd::ValueDict{{"date", randomDate()},
                                   {"notes", randomText()},
                                   {"from", from},
                                   {"payee", kFamilyPayee},
                                   {"lines", std::move(lines)}},
                    {{from, -total}}};
        }
        return {fnd::ValueDict{{"date", randomDate()},
                               {"subcategory", kFamilySubCategory},
                               {"amount", amount},
                               {"periods", "1"},
                               {"notes", randomText()},
                               {"from", from},
                               {"payee", kFamilyPayee}},
                {{from, -cents}}};
    }

    // A record device i made and still has, or nullptr.
    Written* ownRecord(int i, bool splitsToo) {
        std::vector<Written*> own;
        for (Written& w : live)
            if (w.device == i && (splitsToo || w.kind != "splitExpense")) own.push_back(&w);
        return own.empty() ? nullptr : own[static_cast<std::size_t>(pick(static_cast<int>(own.size())))];
    }

    void add(int i, const std::string& kind) {
        auto [fields, moves] = entry(kind);
        const fnd::Value reply = write(i, kind, "add", fields);
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        live.push_back({i, kind, reply["origin"], reply["operation"], moves});
    }
    void update(int i) {
        Written* w = ownRecord(i, false);
        if (!w) return add(i, "expense");
        auto [fields, moves] = entry(w->kind);
        const fnd::Value reply = write(i, w->kind, "update", fields, w->origin);
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        w->moves = moves;
    }
    void remove(int i) {
        Written* w = ownRecord(i, true);
        if (!w) return add(i, "income");
        const fnd::Value reply = write(i, w->kind, "delete", fnd::ValueDict{}, w->origin);
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        live.erase(live.begin() + (w - live.data()));
    }
    // A write the family would refuse is refused on the device, with words for the person.
    void refusedWrite(int i) {
        static const char* const absurd[] = {"1e308", "-1e300", "1000000000000", "nan", "inf", "1e400"};
        const std::string kinds[] = {"expense", "income", "transfer", "splitExpense", "recurringIncome"};
        const std::string chosen = kinds[pick(5)];
        fnd::Value fields = chosen == "recurringIncome" ? kind(chosen).fields(randomText()) : entry(chosen).first;
        std::string expected = "too large";
        if (chosen == "recurringIncome") {
            fields["next"] = "2027-02-30";
            expected = "not a day of the calendar";
        } else if (chosen == "splitExpense") {
            (*fields["lines"].list())
                .push_back(fnd::ValueDict{{"subcategory", kFamilySubCategory}, {"amount", absurd[pick(6)]}});
        } else if (const int how = pick(3); how == 0) {
            fields["amount"] = absurd[pick(6)];
        } else if (how == 1) {
            fields["notes"] = std::string("before\0after", 12);
            expected = "NUL character";
        } else {
            fields["notes"] = std::string(wire::SyncLimits::kOperationJsonBytes, 'n');
            expected = "notes are too long to sync";
        }
        const fnd::Value reply = write(i, chosen, "add", fields);
        EXPECT_EQ(reply["ok"], fnd::Value(false)) << chosen << " " << fields.toJson();
        EXPECT_NE(reply["error"].asString().find(expected), std::string::npos)
            << chosen << " " << fields.toJson() << ": " << reply.toJson();
        ++refused;
    }
    // What a peer of another version, or a hostile one, sends, queued as it stands.
    void sendAsAnotherPeer(int i, const fnd::Value& op) {
        const fnd::Value reply = device(i).command(fnd::ValueDict{{"do", "queueRaw"}, {"operation", op}});
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        ++raw;
    }
    // An addition again, under the origin it already gave a record.
    void sendAgain(int i) {
        Written* w = ownRecord(i, true);
        if (!w || !w->addition.isDict()) return add(i, "expense");
        sendAsAnotherPeer(i, w->addition);
        ++repeated;
    }
    // An expense device i added and still has; one added now when there is none.
    Written* ownExpense(int i) {
        for (Written& w : live)
            if (w.device == i && w.kind == "expense") return &w;
        add(i, "expense");
        return HasFatalFailure() ? nullptr : &live.back();
    }
    // In turn, each breaking a rule of its own: an expense under a new origin with a NUL, an absurd
    // amount, an origin key beyond 32 bits or a sender that no device of the app could be; a
    // recurring income next due on a day no calendar has; a delete of a record no device has.
    void sendBroken(int i) {
        const int turn = brokenTurn++ % 6;
        const std::string sender = device(i).command(fnd::ValueDict{{"do", "status"}})["deviceId"].asString();
        if (Written* w = turn < 4 ? ownExpense(i) : nullptr) {
            fnd::Value op = w->addition;
            op["expenseDeviceKeys"] = fnd::ValueList{fnd::Value(freshKey++)};
            if (turn == 0) op["notesString"] = std::string("nul\0inside", 10);
            if (turn == 1) op["amount"] = pick(2) ? 1e308 : -5e300;
            if (turn == 2) op["expenseDeviceKeys"] = fnd::ValueList{fnd::Value(1LL << 40)};
            if (turn == 3) op["deviceId"] = std::string(100000, 'x');
            ++hostile[i];
            return sendAsAnotherPeer(i, op);
        }
        if (turn == 4) {
            ++hostile[i];
            return sendAsAnotherPeer(i, fnd::ValueDict{{"Operation", "AddRecurringIncome"},
                                                       {"deviceId", sender},
                                                       {"deviceKey", freshKey++},
                                                       {"name", "Never due"},
                                                       {"amount", "10.00"},
                                                       {"nextGenDate", "2027-02-30"},
                                                       {"generateNow", "False"},
                                                       {"timesAYear", 0},
                                                       {"notes", ""},
                                                       {"accountDeviceId", ""},
                                                       {"accountDeviceKey", 0}});
        }
        sendAsAnotherPeer(
            i, fnd::ValueDict{{"Operation", "DeleteExpense"}, {"deviceId", sender}, {"expenseDeviceKey", freshKey++}});
    }

    void step(int i) {
        const int roll = pick(100);
        if (roll < 22) return add(i, "expense");
        if (roll < 34) return add(i, "income");
        if (roll < 46) return add(i, "transfer");
        if (roll < 54) return add(i, "splitExpense");
        if (roll < 66) return update(i);
        if (roll < 76) return remove(i);
        if (roll < 86) return refusedWrite(i);
        if (roll < 93) return sendAgain(i);
        sendBroken(i);
    }

    // Each account's balance as the test computes it from its own record of the writes.
    std::map<std::string, std::string> expectedBalances() {
        std::map<std::string, long long> cents{{kChecking, kOpeningCents}, {kSavings, kOpeningCents}};
        for (const Written& w : live)
            for (const auto& [account, moved] : w.moves) cents[account] += moved;
        std::map<std::string, std::string> texts;
        for (const auto& [account, total] : cents)
            texts[account] = (total < 0 ? "-" : "") + amountText(total < 0 ? -total : total);
        return texts;
    }
    std::map<std::string, std::string> shownBalances(int i) {
        const fnd::Value all = balances(i);
        std::map<std::string, std::string> shown;
        for (const char* account : {kChecking, kSavings}) {
            const std::string origin = made[account]["device"].asString() + "/" + made[account]["key"].asString();
            shown[account] = all[origin].asString();
        }
        return shown;
    }
    // What no device may hold, counted: identifiers of another form, and recurring incomes whose
    // next date is no day.
    std::string outOfBounds(int i) {
        const std::string sql =
            "SELECT 'n', (SELECT count(*) FROM DeviceInfo WHERE length(deviceId) > 36) || '|' || (SELECT count(*) "
            "FROM RecurringIncome WHERE nextGenDate IS NULL OR date(nextGenDate) IS NOT nextGenDate)";
        return readRows(device(i).databasePath(), sql.c_str())["n"];
    }
    std::string integrity(int i) {
        sqlite3* db = nullptr;
        std::string answer = "not opened";
        if (sqlite3_open_v2(device(i).databasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, static_cast<int>(kPatience * 1000));
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return answer;
    }

    std::mt19937 rng;
    std::vector<Written> live;
    int refused = 0;          // writes of the current seed refused up front
    int raw = 0;              // operations of the current seed sent as another peer would
    int repeated = 0;         // of them, additions sent again under their origin
    int hostile[2] = {0, 0};  // operations each device sent that break the rules
    int freshKey = 900000;
    int brokenTurn = 0;  // the rule the next broken operation breaks
};

// Seeds from BRIVANE_FAMILY_SEEDS ("7,8,9"), else the ones CI runs; steps per seed from
// BRIVANE_FAMILY_STEPS.
std::vector<unsigned> familySeeds() {
    std::vector<unsigned> seeds;
    if (const char* given = std::getenv("BRIVANE_FAMILY_SEEDS")) {
        std::stringstream list(given);
        for (std::string seed; std::getline(list, seed, ',');) seeds.push_back(std::stoul(seed));
        return seeds;
    }
    return {20261215u, 52u, 7u};
}

TEST_F(FamilyOfTwoTest, SeededWritesLeaveBothDevicesWithTheSameBooks) {
    formFamily();
    if (HasFatalFailure()) return;
    for (const char* account : {kChecking, kSavings}) {
        const fnd::Value reply = write(0, "account", "add",
                                       fnd::ValueDict{{"name", account},
                                                      {"type", "Bank"},
                                                      {"icon", "Bank.png"},
                                                      {"amount", amountText(kOpeningCents)},
                                                      {"date", "2025-01-01"}});
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        made[account] = reply["origin"];
    }
    ASSERT_TRUE(converged()) << "the accounts reached B";

    const char* stepsGiven = std::getenv("BRIVANE_FAMILY_STEPS");
    const int steps = stepsGiven ? std::atoi(stepsGiven) : 100;
    for (const unsigned seed : familySeeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (BRIVANE_FAMILY_SEEDS=" + std::to_string(seed) + ")");
        const auto began = std::chrono::steady_clock::now();
        rng.seed(seed);
        refused = raw = repeated = 0;
        for (int n = 0; n < steps && !HasFatalFailure(); ++n) step(pick(2));
        // A last expense from each: once the other holds it, it has applied all that came before.
        for (int i : {0, 1}) add(i, "expense");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(converged()) << "both devices hold the same rows, movements and balances";
        for (int i : {0, 1}) EXPECT_EQ(shownBalances(i), expectedBalances()) << device(i).name();
        // A ledger's file is checked whole once its program has closed it, and the program goes on.
        for (int i : {0, 1}) {
            device(i).stop();
            EXPECT_EQ(integrity(i), "ok") << device(i).name();
            EXPECT_EQ(outOfBounds(i), "0|0")
                << device(i).name() << ": foreign identifiers, schedules next due on no day";
            start(device(i));
        }
        std::cout << "seed " << seed << ": " << steps << " writes (" << refused << " refused up front, " << raw
                  << " sent as another peer, " << repeated << " of them additions again), " << live.size()
                  << " records live, converged after "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() << " s\n";
    }
    // What one device sent that broke the rules, the other refused and tells on its Family Sync screen.
    for (int i : {0, 1}) {
        if (hostile[i] == 0) continue;
        EXPECT_FALSE(device(1 - i).command(fnd::ValueDict{{"do", "status"}})["refused"].asString().empty())
            << device(1 - i).name() << " was sent " << hostile[i] << " changes that break the rules by "
            << device(i).name();
    }
}

// ---- Three devices editing the records they share while the relay is away ----

// Each round the relay stops, and every device edits, marks and deletes records the family shares,
// its own and the others'. The devices stop (some as by a power cut) and, once the relay is back,
// start again one by one in a random order, each sending all it has before the next starts: the
// relay orders their changes device after device. Afterwards every device holds the same rows field
// by field, the same movements and marks and the same balances, and each record stands as the
// relay's last change to it left it - which the test knows from the order it let the devices send.
class FamilyEditsTest : public FamilySyncTest {
protected:
    struct Shared {
        std::string kind;  // expense, splitExpense, income, transfer or payee
        fnd::Value origin;
        std::string label;    // its notes or name
        long long cents = 0;  // its amount; a split's first line
        long long rest = 0;   // a split's other line
        std::string account;  // paid from, or into (income)
        std::string to;       // a transfer's other account
        std::string date;
        bool marked = false;  // its movement (a transfer's outgoing one) reconciled
        bool live = true;
    };
    struct Edit {
        enum class What { Change, Mark, Delete } what = What::Change;
        std::size_t record = 0;
        Shared after;       // a change: the record as written
        bool mark = false;  // a mark: marked or not
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    static std::string amountText(long long cents) {
        return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
    }
    static bool hasMovement(const Shared& r) { return r.kind != "payee"; }

    static fnd::Value fieldsOf(const Shared& r) {
        if (r.kind == "payee") return fnd::ValueDict{{"name", r.label}, {"accountNumber", "12-34"}, {"notes", ""}};
        if (r.kind == "income")
            return fnd::ValueDict{{"name", r.label},
                                  {"date", r.date},
                                  {"amount", amountText(r.cents)},
                                  {"notes", r.label},
                                  {"account", r.account}};
        if (r.kind == "transfer")
            return fnd::ValueDict{{"notes", r.label},
                                  {"date", r.date},
                                  {"from", r.account},
                                  {"to", r.to},
                                  {"amount", amountText(r.cents)}};
        fnd::Value fields = fnd::ValueDict{{"date", r.date},
                                           {"subcategory", kFamilySubCategory},
                                           {"amount", amountText(r.cents)},
                                           {"periods", "1"},
                                           {"notes", r.label},
                                           {"from", r.account},
                                           {"payee", kFamilyPayee}};
        if (r.kind == "splitExpense")
            fields["lines"] =
                fnd::ValueList{fnd::ValueDict{{"subcategory", kFamilySubCategory}, {"amount", amountText(r.cents)}},
                               fnd::ValueDict{{"subcategory", kFamilySubCategory}, {"amount", amountText(r.rest)}}};
        return fields;
    }

    // What an entry moves on each account, in cents.
    static std::map<std::string, long long> movesOf(const Shared& r) {
        if (!r.live || r.kind == "payee") return {};
        if (r.kind == "income") return {{r.account, r.cents}};
        if (r.kind == "transfer") return {{r.account, -r.cents}, {r.to, r.cents}};
        return {{r.account, -(r.cents + r.rest)}};
    }
    // The movement a mark is kept on: where it is, what it moves and when.
    static std::string movementOf(const Shared& r) {
        return r.account + "|" + std::to_string(r.kind == "splitExpense" ? r.cents + r.rest : r.cents) + "|" + r.date;
    }

    // Applies an edit as every device applies it in the relay's order. A change leaves the marks its
    // writer left: the writer's mark stays where the movement did not move (same account, amount and
    // day) and goes where it moved; a change of a split's line leaves the master's mark as it is. A
    // mark marks the entry's movement wherever it stands.
    static void apply(const Edit& e, std::vector<Shared>& records) {
        Shared& r = records[e.record];
        if (!r.live) return;
        switch (e.what) {
            case Edit::What::Change: {
                const bool marked = r.kind == "splitExpense" ? r.marked : e.after.marked;
                r = e.after;
                r.marked = marked;
                break;
            }
            case Edit::What::Mark:
                r.marked = e.mark;
                break;
            case Edit::What::Delete:
                r.live = false;
                break;
        }
    }

    void addShared(int i, Shared r) {
        const fnd::Value reply = device(i).command(
            fnd::ValueDict{{"do", "write"}, {"kind", r.kind}, {"op", "add"}, {"fields", fieldsOf(r)}});
        ASSERT_EQ(reply["ok"], fnd::Value(true)) << reply.toJson();
        r.origin = reply["origin"];
        shared.push_back(std::move(r));
    }

    const char* otherAccount(const std::string& account) {
        return account == kFamilyAccount ? kFamilySavings : kFamilyAccount;
    }

    // Device i's next edit of a record it holds, written through its driver; nullopt when it made none.
    std::optional<Edit> edit(int i, std::vector<Shared>& view, const std::string& label) {
        std::vector<std::size_t> held;
        for (std::size_t k = 0; k < view.size(); ++k)
            if (view[k].live) held.push_back(k);
        if (held.empty()) return std::nullopt;
        Edit e;
        e.record = held[static_cast<std::size_t>(pick(static_cast<int>(held.size())))];
        const Shared& r = view[e.record];
        const int roll = pick(100);
        fnd::Value command;
        if (roll < 25 && hasMovement(r)) {
            e.what = Edit::What::Mark;
            e.mark = !r.marked;
            command =
                fnd::ValueDict{{"do", "reconcile"}, {"kind", r.kind}, {"origin", r.origin}, {"reconciled", e.mark}};
        } else if (roll < 37 && held.size() > 6) {
            e.what = Edit::What::Delete;
            command = fnd::ValueDict{{"do", "write"}, {"kind", r.kind}, {"op", "delete"}, {"origin", r.origin}};
        } else {
            e.after = r;
            e.after.label = label;
            // Often only the words change, which keeps a mark; else the money or the day moves.
            if (r.kind != "payee" && pick(3) > 0) {
                e.after.cents = 100 + pick(99900);
                if (r.kind == "splitExpense") {
                    // A change of a split changes its first line only.
                } else if (r.kind == "transfer") {
                    if (pick(2)) std::swap(e.after.account, e.after.to);
                    e.after.date = pick(2) ? kEntryDate : "2025-07-01";
                } else {
                    if (pick(2)) e.after.account = otherAccount(r.account);
                    e.after.date = pick(2) ? kEntryDate : "2025-07-01";
                }
            }
            e.after.marked = r.marked && movementOf(r) == movementOf(e.after);
            command = fnd::ValueDict{{"do", "write"},
                                     {"kind", r.kind},
                                     {"op", "update"},
                                     {"origin", r.origin},
                                     {"fields", fieldsOf(e.after)}};
        }
        const fnd::Value reply = device(i).command(command);
        EXPECT_EQ(reply["ok"], fnd::Value(true)) << command.toJson() << ": " << reply.toJson();
        apply(e, view);
        return e;
    }

    // The movements as the devices' ledgers hold them, by "<account origin>|<type>|<entry origin>".
    static std::string originText(const fnd::Value& origin) {
        return origin["device"].asString() + ":" + origin["key"].asString();
    }
    std::string accountOrigin(const std::string& account) { return originText(made[account]); }

    // Each record as the devices should hold it: there or not, its words, its mark; and each
    // account's balance.
    void expectEveryDeviceHoldsTheModel() {
        std::map<std::string, long long> cents{{kFamilyAccount, 2625 + usedCents}, {kFamilySavings, 2625}};
        for (const Shared& r : shared)
            for (const auto& [account, moved] : movesOf(r)) cents[account] += moved;
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
            SCOPED_TRACE(device(i).name());
            const Rows movements = readRows(device(i).databasePath(), kMovements.c_str());
            for (const Shared& r : shared) {
                const std::string origin = originText(r.origin);
                const Rows rows = readRows(device(i).databasePath(), kind(r.kind).rows.c_str());
                const auto row = rows.find(origin);
                EXPECT_EQ(row != rows.end(), r.live) << r.kind << " " << origin << " " << r.label;
                if (row == rows.end() || !r.live) continue;
                if (r.kind != "splitExpense") {
                    EXPECT_NE(row->second.find(r.label), std::string::npos) << r.kind << " " << row->second;
                }
                if (!hasMovement(r)) continue;
                const std::string type = r.kind == "income" ? "2" : r.kind == "transfer" ? "3" : "1";
                const auto movement = movements.find(accountOrigin(r.account) + "|" + type + "|" + origin);
                ASSERT_NE(movement, movements.end()) << r.kind << " " << r.label << " on " << r.account;
                EXPECT_EQ(movement->second.substr(movement->second.rfind('|') + 1), r.marked ? "'Y'" : "'N'")
                    << r.kind << " " << r.label << ": " << movement->second;
            }
            const fnd::Value shown = balances(i);
            for (const auto& [account, total] : cents)
                EXPECT_EQ(shown[made[account]["device"].asString() + "/" + made[account]["key"].asString()],
                          fnd::Value((total < 0 ? "-" : "") + amountText(total < 0 ? -total : total)))
                    << account;
        }
    }

    // A category, a subcategory, an account and a payee for each round, which one device deletes
    // while another uses them.
    static std::string removable(const char* what, int round) {
        return std::string("Removable ") + what + " " + std::to_string(round);
    }
    void addRemovables(int round) {
        add(0, kind("category"), removable("category", round));
        add(0, kind("subcategory"), removable("subcategory", round));
        add(0, kind("account"), removable("account", round));
        add(0, kind("payee"), removable("payee", round));
    }
    void deleteBesideUses(int round, int deleter, int user) {
        for (const char* what : {"category", "subcategory", "account", "payee"})
            remove(deleter, kind(what), removable(what, round));
        const std::string r = std::to_string(round);
        const auto write = [&](const char* kind, fnd::Value fields) {
            expectOk(device(user).command(
                         fnd::ValueDict{{"do", "write"}, {"kind", kind}, {"op", "add"}, {"fields", std::move(fields)}}),
                     device(user).name() + " uses in round " + r);
        };
        write(
            "subcategory",
            fnd::ValueDict{{"name", "Used sub " + r}, {"icon", "Car.png"}, {"category", removable("category", round)}});
        const auto expense = [&](const std::string& notes, const std::string& sub, const std::string& payee) {
            return fnd::Value(fnd::ValueDict{{"date", kEntryDate},
                                             {"subcategory", sub},
                                             {"amount", "1.00"},
                                             {"periods", "1"},
                                             {"notes", notes},
                                             {"from", kFamilyAccount},
                                             {"payee", payee}});
        };
        write("expense", expense("Used expense " + r, removable("subcategory", round), kFamilyPayee));
        write("expense", expense("Payee's expense " + r, kFamilySubCategory, removable("payee", round)));
        write("transfer", fnd::ValueDict{{"notes", "Used transfer " + r},
                                         {"date", kEntryDate},
                                         {"from", kFamilyAccount},
                                         {"to", removable("account", round)},
                                         {"amount", "2.00"}});
    }
    // Use wins: the category and the subcategory stay with what uses them; the transfer into the
    // account stays when the delete reached the relay first (it brings the account back), and goes
    // with the account when it came first.
    static bool deleteFirst(const std::vector<int>& order, int deleter, int user) {
        return std::find(order.begin(), order.end(), deleter) < std::find(order.begin(), order.end(), user);
    }
    void expectUsesWon(int round, int deleter, int user, const std::vector<int>& order) {
        const std::string r = std::to_string(round);
        for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
            SCOPED_TRACE(device(i).name());
            EXPECT_EQ(valueOn(i,
                              "SELECT c.name FROM SubCategory s JOIN Category c ON c.key = s.catKey WHERE s.name = "
                              "'Used sub " +
                                  r + "'"),
                      removable("category", round));
            EXPECT_EQ(valueOn(i,
                              "SELECT s.name FROM Expense e JOIN SubCategory s ON s.key = e.subCatKey WHERE "
                              "e.notes = 'Used expense " +
                                  r + "'"),
                      removable("subcategory", round));
            EXPECT_EQ(valueOn(i, "SELECT count(*) FROM Transfer WHERE notes = 'Used transfer " + r + "'"),
                      deleteFirst(order, deleter, user) ? "1" : "0");
            expectNothingDanglingOrUnapplied(i);
        }
    }

    std::vector<Shared> shared;
    std::mt19937 rng;
    long long usedCents = 0;  // what the uses of removable records moved on the family's account
};

TEST_F(FamilyEditsTest, EditsMadeWhileTheRelayIsAwayEndAsTheRelayOrdersThem) {
    formFamily();
    if (HasFatalFailure()) return;
    // BRIVANE_FAMILY_EDIT_SEED and BRIVANE_FAMILY_EDIT_ROUNDS walk other and longer series.
    const char* seedGiven = std::getenv("BRIVANE_FAMILY_EDIT_SEED");
    const unsigned seed = seedGiven ? static_cast<unsigned>(std::stoul(seedGiven)) : 20261216u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    const std::string a = kFamilyAccount, s = kFamilySavings;
    const char* day = kEntryDate;
    addShared(0, {"expense", {}, "Groceries by A", 4525, 0, a, "", day});
    addShared(0, {"splitExpense", {}, "Split by A", 1250, 730, s, "", day});
    addShared(0, {"payee", {}, "Payee by A", 0, 0, "", "", ""});
    addShared(1, {"income", {}, "Salary by B", 250000, 0, s, "", day});
    addShared(1, {"transfer", {}, "Transfer by B", 10000, 0, a, s, day});
    addShared(1, {"expense", {}, "Fuel by B", 6010, 0, s, "", day});
    addShared(2, {"expense", {}, "Books by C", 1999, 0, a, "", day});
    addShared(2, {"income", {}, "Refund by C", 1500, 0, a, "", day});
    addShared(2, {"transfer", {}, "Savings by C", 5000, 0, s, a, day});
    addShared(2, {"payee", {}, "Payee by C", 0, 0, "", "", ""});
    const char* roundsGiven = std::getenv("BRIVANE_FAMILY_EDIT_ROUNDS");
    const int rounds = roundsGiven ? std::atoi(roundsGiven) : 3;
    for (int round = 1; round <= rounds; ++round) addRemovables(round);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(converged()) << "the shared records reached every device";

    int edits = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        relay->stop();
        std::vector<std::vector<Shared>> views(devices.size(), shared);
        std::vector<std::vector<Edit>> writes(devices.size());
        for (int n = 0; n < 4; ++n)
            for (std::size_t i = 0; i < devices.size(); ++i) {
                const std::string label =
                    "Round " + std::to_string(round) + " " + devices[i]->name() + " " + std::to_string(n) + " \u270e";
                if (auto e = edit(static_cast<int>(i), views[i], label)) writes[i].push_back(*e);
            }
        const int deleter = pick(3);
        const int user = (deleter + 1 + pick(2)) % 3;
        deleteBesideUses(round, deleter, user);
        if (HasFatalFailure()) return;
        std::vector<int> order{0, 1, 2};
        std::shuffle(order.begin(), order.end(), rng);
        restartInOrder(
            order, [&] { return pick(2) == 1; },
            [&](int i) {
                for (const Edit& e : writes[static_cast<std::size_t>(i)]) apply(e, shared);
                edits += static_cast<int>(writes[static_cast<std::size_t>(i)].size());
            });
        if (HasFatalFailure()) return;
        ASSERT_TRUE(converged()) << "every device holds the same rows, movements and balances";
        // Both expenses stay, and the transfer does when the delete came first.
        usedCents -= deleteFirst(order, deleter, user) ? 400 : 200;
        expectEveryDeviceHoldsTheModel();
        expectUsesWon(round, deleter, user, order);
        if (HasFatalFailure()) return;
    }
    int passedOver = 0;
    for (const auto& d : devices) {
        const std::string log = d->log();
        for (auto at = log.find("Passed over payload"); at != std::string::npos;
             at = log.find("Passed over payload", at + 1))
            ++passedOver;
    }
    std::cout << rounds << " rounds, " << edits << " edits of " << shared.size() << " shared records, " << passedOver
              << " received changes passed over for a later one of the receiving device's own\n";
}

// Under "use wins" a delete and a change that another device made meanwhile and that uses the
// deleted record end the same on every device, whichever reached the relay first. Each case is
// written while the relay is away, A deleting and B using, and the devices then upload one after
// the other, in both orders.
class FamilyUseWinsTest : public FamilySyncTest {
protected:
    fnd::Value write(int i, const std::string& kind, const std::string& op, const fnd::Value& origin,
                     const fnd::Value& fields) {
        fnd::Value command = fnd::ValueDict{{"do", "write"}, {"kind", kind}, {"op", op}, {"fields", fields}};
        if (!origin.isNull()) command["origin"] = origin;
        const fnd::Value reply = device(i).command(command);
        expectOk(reply, device(i).name() + " " + op + " " + kind);
        return reply;
    }
};

TEST_F(FamilyUseWinsTest, ADeleteAndAUseOfTheSameRecordEndTheSameOnEveryDeviceInEitherOrder) {
    formFamily();
    if (HasFatalFailure()) return;
    struct Case {
        const char* name;
        // A's records before the relay goes away, by their labels with the suffix `s`.
        std::function<void(const std::string& s)> prepare;
        std::function<void(const std::string& s)> onA;  // A deletes
        std::function<void(const std::string& s)> onB;  // B uses
        // What every device holds afterwards, when A's delete reached the relay first or B's change did.
        std::function<void(int i, const std::string& s, bool deleteFirst)> expect;
    };
    const auto expense = [&](const std::string& notes, const std::string& sub, const std::string& amount) {
        return fnd::Value(fnd::ValueDict{{"date", kEntryDate},
                                         {"subcategory", sub},
                                         {"amount", amount},
                                         {"periods", "1"},
                                         {"notes", notes},
                                         {"from", kFamilyAccount},
                                         {"payee", kFamilyPayee}});
    };
    const auto transfer = [&](const std::string& notes, const std::string& from, const std::string& to,
                              const std::string& amount) {
        return fnd::Value(
            fnd::ValueDict{{"notes", notes}, {"date", kEntryDate}, {"from", from}, {"to", to}, {"amount", amount}});
    };
    const auto account = [&](const std::string& name) {
        return fnd::Value(fnd::ValueDict{
            {"name", name}, {"type", "Bank"}, {"icon", "Bank.png"}, {"amount", "0"}, {"date", kEntryDate}});
    };
    const auto balanceOn = [&](int i, const std::string& name) {
        return valueOn(i,
                       "SELECT total(CASE WHEN transType IN (1, 3) THEN -transAmount ELSE transAmount END) FROM "
                       "AccountTrans WHERE accountKey = (SELECT key FROM Account WHERE name = '" +
                           name + "')");
    };
    const std::vector<Case> cases = {
        {"a subcategory deleted while another device adds an expense in it and moves one into it",
         [&](const std::string& s) {
             add(0, kind("subcategory"), "S1" + s);
             made["E0" + s] = write(0, "expense", "add", {}, expense("E0" + s, kFamilySubCategory, "10.00"))["origin"];
         },
         [&](const std::string& s) { remove(0, kind("subcategory"), "S1" + s); },
         [&](const std::string& s) {
             write(1, "expense", "add", {}, expense("E12" + s, "S1" + s, "12.00"));
             write(1, "expense", "update", made["E0" + s], expense("E0" + s, "S1" + s, "10.00"));
         },
         [&](int i, const std::string& s, bool) {
             EXPECT_EQ(valueOn(i,
                               "SELECT group_concat(e.notes || ' ' || e.amount, ', ') FROM (SELECT * FROM Expense "
                               "ORDER BY notes) e JOIN SubCategory c ON c.key = e.subCatKey WHERE c.name = 'S1" +
                                   s + "'"),
                       "E0" + s + " 10.0, E12" + s + " 12.0")
                 << "the subcategory stays with both expenses";
         }},
        {"a category deleted while another device adds a subcategory in it",
         [&](const std::string& s) { add(0, kind("category"), "K" + s); },
         [&](const std::string& s) { remove(0, kind("category"), "K" + s); },
         [&](const std::string& s) {
             write(1, "subcategory", "add", {},
                   fnd::ValueDict{{"name", "SK" + s}, {"icon", "Car.png"}, {"category", "K" + s}});
         },
         [&](int i, const std::string& s, bool) {
             EXPECT_EQ(valueOn(i,
                               "SELECT c.name FROM SubCategory s JOIN Category c ON c.key = s.catKey WHERE s.name "
                               "= 'SK" +
                                   s + "'"),
                       "K" + s);
         }},
        {"an account deleted while another device moves a transfer from it to another account",
         [&](const std::string& s) {
             made["X" + s] = write(0, "account", "add", {}, account("X" + s))["origin"];
             write(0, "account", "add", {}, account("FZ" + s));
             write(0, "account", "add", {}, account("FB" + s));
             made["T" + s] = write(0, "transfer", "add", {}, transfer("T" + s, "X" + s, "FB" + s, "7.00"))["origin"];
         },
         [&](const std::string& s) { remove(0, kind("account"), "X" + s); },
         [&](const std::string& s) {
             write(1, "transfer", "update", made["T" + s], transfer("T" + s, "FZ" + s, "FB" + s, "7.00"));
         },
         [&](int i, const std::string& s, bool) {
             EXPECT_EQ(valueOn(i, "SELECT count(*) FROM Account WHERE name = 'X" + s + "'"), "0");
             EXPECT_EQ(balanceOn(i, "FB" + s), "7.0");
             EXPECT_EQ(balanceOn(i, "FZ" + s), "-7.0");
         }},
        {"an account deleted while another device adds a transfer into it",
         [&](const std::string& s) { made["Y" + s] = write(0, "account", "add", {}, account("Y" + s))["origin"]; },
         [&](const std::string& s) { remove(0, kind("account"), "Y" + s); },
         [&](const std::string& s) {
             write(1, "transfer", "add", {}, transfer("TY" + s, kFamilySavings, "Y" + s, "3.00"));
         },
         [&](int i, const std::string& s, bool deleteFirst) {
             // The later of the two holds: the transfer brings the account back, or the delete takes both.
             EXPECT_EQ(valueOn(i, "SELECT count(*) FROM Account WHERE name = 'Y" + s + "'"), deleteFirst ? "1" : "0");
             EXPECT_EQ(valueOn(i, "SELECT count(*) FROM Transfer WHERE notes = 'TY" + s + "'"),
                       deleteFirst ? "1" : "0");
             if (deleteFirst) {
                 EXPECT_EQ(balanceOn(i, "Y" + s), "3.0");
             }
         }},
    };
    for (const Case& c : cases)
        for (const bool deleteFirst : {true, false}) {
            const std::string s = std::string(" ") + (deleteFirst ? "a" : "b") + std::to_string(&c - cases.data());
            SCOPED_TRACE(std::string(c.name) + (deleteFirst ? ", A's delete first" : ", B's change first"));
            c.prepare(s);
            ASSERT_TRUE(converged()) << "prepared";
            relay->stop();
            c.onA(s);
            c.onB(s);
            restartInOrder(
                deleteFirst ? std::vector<int>{0, 1, 2} : std::vector<int>{1, 0, 2}, [] { return false; }, [](int) {});
            if (HasFatalFailure()) return;
            ASSERT_TRUE(converged()) << "every device holds the same rows, movements and balances";
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(device(i).name());
                c.expect(i, s, deleteFirst);
                expectNothingDanglingOrUnapplied(i);
            }
        }
}

class FamilyWithoutTheStateTest : public FamilyUseWinsTest {
protected:
    std::vector<const char*> deviceNames() const override { return {"A", "D"}; }
};

TEST_F(FamilyWithoutTheStateTest, ADeviceThatJoinedWithoutTheFamilysRecordsCountsWhatItCannotApply) {
    // The family's records are made on A before there is a group: nothing of them is ever sent
    // (a device outside a group sends nothing, and a new group starts with an empty outbox), so
    // they travel only in the state, which D never receives. Records made in the group before the
    // state would reach D whenever A's upload came before the state, however quick or slow A is.
    add(0, kind("category"), kFamilyCategory);
    add(0, kind("subcategory"), kFamilySubCategory);
    add(0, kind("payee"), kFamilyPayee);
    add(0, kind("account"), kFamilyAccount);
    createAndJoin();
    expectOk(device(0).command(fnd::ValueDict{{"do", "sendState"}}), "send");
    add(0, kind("expense"), "Lunch");
    const std::string line =
        "1 change from your family could not be applied on this device; the last came from "
        "Kitchen. It named a record this device does not have.";
    EXPECT_TRUE(waitFor([&] {
        return device(1).command(fnd::ValueDict{{"do", "status"}})["refused"] == fnd::Value(line);
    })) << device(1).command(fnd::ValueDict{{"do", "status"}}).toJson();
    EXPECT_EQ(valueOn(1, "SELECT count(*) FROM Expense WHERE notes = 'Lunch'"), "0");
    device(1).stop();
    start(device(1));
    EXPECT_EQ(device(1).command(fnd::ValueDict{{"do", "status"}})["refused"], fnd::Value(line)) << "after a restart";
}

// A family of two whose first device reaches the relay through a pass-through that counts its
// connections and requests. A burst of changes made one after another on it goes up change by
// change, each once, on a few connections, the change signal's rings included: BRIVANE_BURST
// changes (300 unless it names another number).
class UploadBurstTest : public FamilySyncTest {
protected:
    std::vector<const char*> deviceNames() const override { return {"A", "B"}; }
    std::map<std::string, std::string> relaySettings(const std::string& device, const std::string& url) override {
        if (device != "A") return FamilySyncTest::relaySettings(device, url);
        counter = std::make_unique<testenv::CountingPassThrough>(std::stoi(url.substr(url.rfind(':') + 1)));
        return FamilySyncTest::relaySettings(device, counter->baseUrl());
    }
    static int burstSize() {
        const char* given = std::getenv("BRIVANE_BURST");
        return given ? std::atoi(given) : 300;
    }

    std::unique_ptr<testenv::CountingPassThrough> counter;
};

TEST_F(UploadBurstTest, EachChangeOfABurstGoesUpOnceOnAFewConnections) {
    createAndJoin();
    const std::vector<std::pair<const char*, const char*>> records{{"category", kFamilyCategory},
                                                                   {"payee", kFamilyPayee},
                                                                   {"subcategory", kFamilySubCategory},
                                                                   {"account", kFamilyAccount}};
    for (const auto& [name, label] : records) add(0, kind(name), label);
    const int changes = burstSize();
    for (int i = 1; i <= changes; ++i) add(0, kind("expense"), "Burst " + std::to_string(i));
    const bool sent = waitFor([&] { return sentAll(0); });
    const bool received = sent && waitFor([&] { return count(1, kind("expense"), "'Burst ") == changes; });

    const int uploads = counter->requests("POST", "/sync/v1/group/Family/update");
    const int rings = counter->requests("PATCH", "/signal/v1/");
    std::cout << changes << " changes and " << records.size() << " records before them: " << uploads << " uploads, "
              << rings << " rings of the change signal, " << counter->connections() << " connections"
              << (sent ? "" : " (not all sent)") << "\n";
    ASSERT_TRUE(sent);
    ASSERT_TRUE(received) << "B has them all";
    EXPECT_EQ(uploads, changes + static_cast<int>(records.size())) << "each change goes up once";
    EXPECT_LE(rings, uploads) << "a ring follows an upload the relay took";
    // The requests to the relay share a connection, the rings another, the change signal's
    // stream its own; the group's creation may leave one more.
    EXPECT_LE(counter->connections(), 6);
}

}  // namespace
