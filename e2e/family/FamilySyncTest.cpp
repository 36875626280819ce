// A family on one machine: brivane-sync and three brivane processes, each with its own Documents
// folder, on loopback. One creates the group, two join and receive its state; then each changes
// records of every kind, and after the change signals all three ledgers hold the same rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "family/DeviceProcess.h"
#include "server/RelayProcess.h"

namespace {

using family::DeviceProcess;

// One kind of replicated record: how the driver writes it, and how its table is read for the
// comparison - one row per record, keyed by its origin pair (creating device, its key there), with
// the record's values and the origin pairs of the records it refers to. The kinds still being
// built join as rows here (accounts with their balances, income, transfers, bills, expenses,
// the recurring definitions).
struct Kind {
    const char* name;
    std::function<fnd::Value(const std::string& label)> fields;
    const char* rows;  // SELECT origin, contents
};

const Kind kKinds[] = {
    {"payee",
     [](const std::string& label) {
         return fnd::Value(fnd::ValueDict{{"name", label}, {"accountNumber", "12-34"}, {"notes", label + "'s notes"}});
     },
     "SELECT ifnull(d.deviceId, '') || ':' || t.deviceKey, "
     "t.name || '|' || ifnull(t.accountNum, '') || '|' || ifnull(t.phoneNum, '') || '|' || ifnull(t.webURL, '') || "
     "'|' || ifnull(t.notes, '') FROM Payee t LEFT JOIN DeviceInfo d ON d.key = t.deviceIdKey"},
    {"category",
     [](const std::string& label) {
         return fnd::Value(fnd::ValueDict{{"name", label}, {"icon", "Food.png"}});
     },
     "SELECT ifnull(d.deviceId, '') || ':' || t.deviceKey, t.name || '|' || ifnull(t.icon, '') "
     "FROM Category t LEFT JOIN DeviceInfo d ON d.key = t.deviceIdKey"},
    {"subcategory",
     [](const std::string& label) {
         return fnd::Value(fnd::ValueDict{{"name", label}, {"icon", "Car.png"}, {"category", "Family's category"}});
     },
     "SELECT ifnull(d.deviceId, '') || ':' || t.deviceKey, t.name || '|' || ifnull(t.icon, '') || '|' || "
     "ifnull(cd.deviceId, '') || ':' || ifnull(c.deviceKey, 0) FROM SubCategory t "
     "LEFT JOIN DeviceInfo d ON d.key = t.deviceIdKey LEFT JOIN Category c ON c.key = t.catKey "
     "LEFT JOIN DeviceInfo cd ON cd.key = c.deviceIdKey"},
};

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
        relay = std::make_unique<relaytest::RelayProcess>(
            std::vector<std::string>{"--data", folder + "/relay", "--port", "0", "--base-interval", "2"});
        const std::string url = relay->waitUntilListening();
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
    void write(int i, const Kind& kind, const std::string& op, const std::string& name, const std::string& label) {
        fnd::Value command = fnd::ValueDict{{"do", "write"}, {"kind", kind.name}, {"op", op}};
        if (op != "add") command["name"] = name;
        if (op != "delete") command["fields"] = kind.fields(label);
        expectOk(device(i).command(command), device(i).name() + " " + op + " " + kind.name + " " + label);
    }
    // Waits until every running device has sent all it has and the ledgers hold the same rows.
    bool converged(double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (allSentAndEqual()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (const Kind& kind : kKinds)
            for (auto& d : devices)
                for (const auto& [origin, contents] : readRows(d->databasePath(), kind.rows))
                    std::cerr << d->name() << " " << kind.name << " " << origin << " " << contents << "\n";
        return false;
    }
    bool allSentAndEqual() {
        for (auto& d : devices)
            if (d->command(fnd::ValueDict{{"do", "status"}})["outbox"] != fnd::Value(0)) return false;
        for (const Kind& kind : kKinds) {
            const Rows first = readRows(devices[0]->databasePath(), kind.rows);
            for (std::size_t i = 1; i < devices.size(); ++i)
                if (readRows(devices[i]->databasePath(), kind.rows) != first) return false;
        }
        return true;
    }
    int count(int i, const Kind& kind, const std::string& contentsStart) {
        int n = 0;
        for (const auto& [origin, contents] : readRows(device(i).databasePath(), kind.rows))
            n += contents.rfind(contentsStart, 0) == 0;
        return n;
    }

    std::string folder;
    std::unique_ptr<relaytest::RelayProcess> relay;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

TEST_F(FamilySyncTest, ThreeDevicesConvergeThroughTheRelay) {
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
    write(0, kKinds[1], "add", "", "Family's category");
    write(0, kKinds[0], "add", "", "Before the state");
    write(0, kKinds[2], "add", "", "Sub before the state");
    expectOk(device(0).command(fnd::ValueDict{{"do", "sendState"}}), "send");
    for (int i : {1, 2}) {
        expectOk(device(i).command(fnd::ValueDict{{"do", "receiveState"}}), "receive");
        device(i).stop();  // the restart the prompt asks for
        start(device(i));
    }
    ASSERT_TRUE(converged()) << "after the initial data";
    for (int i : {0, 1, 2}) EXPECT_EQ(count(i, kKinds[0], "Before the state|"), 1) << device(i).name();

    // Each device adds, then edits and deletes what another device made.
    for (const Kind& kind : kKinds)
        for (int i : {0, 1, 2}) write(i, kind, "add", "", std::string(kind.name) + " by " + device(i).name());
    ASSERT_TRUE(converged()) << "after the additions";
    for (const Kind& kind : kKinds) {
        const std::string by = std::string(kind.name) + " by ";
        write(0, kind, "update", by + "B", by + "B, edited on A");
        write(1, kind, "delete", by + "C", "");
        write(2, kind, "update", by + "A", by + "A, edited on C");
    }
    ASSERT_TRUE(converged()) << "after the edits";
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(count(i, kKinds[0], "payee by B, edited on A|"), 1) << device(i).name();
        EXPECT_EQ(count(i, kKinds[0], "payee by C|"), 0) << device(i).name();
    }

    // A device away for a while catches up when it comes back.
    device(2).stop();
    for (const Kind& kind : kKinds) {
        write(0, kind, "add", "", std::string(kind.name) + " while C was away");
        write(1, kind, "update", std::string(kind.name) + " by B, edited on A", std::string(kind.name) + " by B again");
    }
    start(device(2));
    ASSERT_TRUE(converged()) << "after C came back";
    for (int i : {0, 1, 2}) EXPECT_EQ(count(i, kKinds[0], "payee while C was away|"), 1) << device(i).name();
}

}  // namespace
