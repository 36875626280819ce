// A recurring definition edited on one device while its owner makes its entries. A owns a recurring
// expense, income, transfer and bill of each edit below, all due tomorrow; with the relay away B edits
// each of them (its amount to 99.00, or its frequency to every week) and A's day passes, so that A
// makes tomorrow's entries; then A and B upload, in either order. Every device, C too, ends with the
// same books: one entry (a bill: one bill per due date) for each occurrence, the entry made before the
// edit as it was made, and each definition with B's fields; and A makes nothing twice on its next day.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "family/DeviceProcess.h"
#include "family/FamilyFolder.h"
#include "server/RelayProcess.h"

namespace schedule_edits {

using family::DeviceProcess;
using family::FamilyFolder;
using family::kPatience;
using family::waitFor;

constexpr const char* kCategory = "Household";
constexpr const char* kSubCategory = "Regular bills";
constexpr const char* kPayee = "Landlord";
constexpr const char* kAccount = "Current account";
constexpr const char* kSavings = "Savings";
constexpr const char* kEditedAmount = "99.00";
constexpr const char* kMonthly = "0";
constexpr const char* kWeekly = "6";

// One of A's definitions and the edit B makes of it.
struct Definition {
    std::string kind;     // recurringExpense, recurringIncome, recurringTransfer or recurringBill
    bool weekly = false;  // B makes it weekly; else B sets its amount to kEditedAmount
    std::string label;    // its name or notes
    std::string amount;   // the amount A gave it
    fnd::Value origin;
    std::string amountAfter() const { return weekly ? amount : kEditedAmount; }
    std::string frequencyAfter() const { return weekly ? kWeekly : kMonthly; }
};

// The driver's fields of a definition.
fnd::Value fieldsOf(const Definition& d, const std::string& amount, const std::string& frequency,
                    const std::string& next) {
    if (d.kind == "recurringIncome")
        return fnd::ValueDict{{"name", d.label},        {"amount", amount}, {"next", next},
                              {"frequency", frequency}, {"notes", d.label}, {"account", kAccount}};
    if (d.kind == "recurringTransfer")
        return fnd::ValueDict{{"name", d.label},  {"from", kSavings},       {"to", kAccount},
                              {"amount", amount}, {"frequency", frequency}, {"next", next}};
    if (d.kind == "recurringBill")
        return fnd::ValueDict{{"notes", d.label}, {"type", "1"},  {"account", kSavings},
                              {"amount", amount}, {"next", next}, {"frequency", frequency},
                              {"from", kAccount}};
    return fnd::ValueDict{{"subcategory", kSubCategory},
                          {"amount", amount},
                          {"frequency", frequency},
                          {"next", next},
                          {"from", kAccount},
                          {"payee", kPayee}};
}

// A definition's row in a device's ledger, found by its origin pair.
std::string definitionTable(const std::string& kind) {
    return "Recurring" + kind.substr(std::string("recurring").size());
}
std::string frequencyColumn(const std::string& kind) {
    return kind == "recurringBill" ? "recurringIndex" : "timesAYear";
}

std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

std::string whereOrigin(const fnd::Value& origin) {
    return " WHERE t.deviceKey = " + origin["key"].asString() +
           " AND (SELECT d.deviceId FROM DeviceInfo d WHERE d.key = t.deviceIdKey) = " +
           quoted(origin["device"].asString());
}

// Each column of the first row a query answers, as text ("NULL" for none); nothing when it
// answers no row.
std::vector<std::string> firstRow(const std::string& database, const std::string& sql) {
    std::vector<std::string> row;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, static_cast<int>(kPatience * 1000));
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* t = sqlite3_column_text(statement, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return row;
}

std::string scalar(const std::string& database, const std::string& sql) {
    const auto row = firstRow(database, sql);
    return row.empty() ? std::string() : row.front();
}

// Everything the test compares across devices, as one text: the definitions and the entries.
const std::string kBooks = [] {
    const auto all = [](const std::string& table, const std::string& row) {
        return "(SELECT '" + table + ":' || ifnull(group_concat(x, ';'), '') FROM (SELECT " + row + " AS x FROM " +
               table + " t LEFT JOIN DeviceInfo d ON d.key = t.deviceIdKey ORDER BY x))";
    };
    const std::string origin = "ifnull(d.deviceId, '') || ':' || t.deviceKey || '|' || ";
    const std::string money = "printf('%.2f', t.amount)";
    const std::string schedule = " || '|' || t.nextGenDate || '|' || ifnull(t.startDate, '') || '|' || t.modulus";
    return "SELECT " + all("RecurringExpense", origin + money + " || '|' || t.timesAYear" + schedule) + " || " +
           all("RecurringIncome", origin + "t.name || " + money + " || '|' || t.timesAYear" + schedule) + " || " +
           all("RecurringTransfer", origin + "t.name || " + money + " || '|' || t.timesAYear" + schedule) + " || " +
           all("RecurringBill", origin + "t.notes || " + money + " || '|' || t.recurringIndex" + schedule) + " || " +
           all("Expense", origin + "t.date || " + money + " || t.isDetailEntry") + " || " +
           all("Income", origin + "t.name || t.date || " + money) + " || " +
           all("Transfer", origin + "t.notes || t.transferDate || " + money) + " || " +
           all("Bill", origin + "t.notes || t.dueDate || " + money) + ";";
}();

// The day `days` after a "yyyy-MM-dd" day.
std::string dayAfter(const std::string& day, int days) {
    using namespace std::chrono;
    const year_month_day ymd{year{std::stoi(day.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(day.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(day.substr(8, 2)))}};
    const year_month_day later{sys_days{ymd} + std::chrono::days{days}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(later.year()),
                  static_cast<unsigned>(later.month()), static_cast<unsigned>(later.day()));
    return text;
}

// A family of three on the relay: A owns the definitions; B (and C) edit them.
class ScheduleFamily : public ::testing::Test {
protected:
    static constexpr int A = 0, B = 1, C = 2;

    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);
        folder = std::make_unique<FamilyFolder>("brivane-schedules");
        ASSERT_FALSE(folder->path().empty());
        ASSERT_TRUE(startRelay("0"));
        const std::map<std::string, std::string> settings{{"SYNC_URL", relayUrl},
                                                          {"SIGNAL_URL", relayUrl + "/signal/v1"}};
        for (const char* name : {"A", "B", "C"})
            devices.push_back(std::make_unique<DeviceProcess>(name, folder->path() + "/" + name, settings));
        for (auto& d : devices) start(*d);
    }
    void TearDown() override {
        devices.clear();
        relay.reset();
        folder.reset();
    }

    bool startRelay(const std::string& port) {
        relay = std::make_unique<relaytest::RelayProcess>(
            std::vector<std::string>{"--data", folder->path() + "/relay", "--port", port, "--base-interval", "2"});
        relayUrl = relay->waitUntilListening();
        return !relayUrl.empty();
    }
    static void start(DeviceProcess& device) {
        EXPECT_TRUE(device.startSettled()) << device.name() << "'s ledger did not settle";
    }
    DeviceProcess& device(int i) { return *devices[static_cast<std::size_t>(i)]; }
    fnd::Value ask(int i, const fnd::Value& command) {
        const fnd::Value reply = device(i).command(command);
        EXPECT_EQ(reply["ok"], fnd::Value(true))
            << device(i).name() << " " << command.toJson() << ": " << reply.toJson();
        return reply;
    }
    fnd::Value add(int i, const std::string& kind, const fnd::Value& fields) {
        return ask(i, fnd::ValueDict{{"do", "write"}, {"kind", kind}, {"op", "add"}, {"fields", fields}})["origin"];
    }
    bool sentAll(int i) { return device(i).command(fnd::ValueDict{{"do", "status"}})["outbox"] == fnd::Value(0); }
    std::string books(int i) { return scalar(device(i).databasePath(), kBooks); }
    // Every device has sent all it had and holds the same books.
    bool converged() {
        return waitFor([&] {
            for (int i : {A, B, C})
                if (!sentAll(i)) return false;
            const std::string first = books(A);
            return !first.empty() && first == books(B) && first == books(C);
        });
    }
    // A's clock moves to 10 o'clock of the day; the day's generation has run once lastRun says it.
    void passDayOnA(const std::string& day) {
        ask(A, fnd::ValueDict{{"do", "clock"}, {"at", day + " 10:00:00"}});
        const auto lastRun = [&] { return scalar(device(A).databasePath(), "SELECT date(lastRun) FROM Settings;"); };
        EXPECT_TRUE(waitFor([&] { return lastRun() == day; })) << "A ran the generation of " << day;
    }

    // A makes the group with the records the definitions name; B and C join it.
    void formFamily() {
        ask(A, fnd::ValueDict{{"do", "createGroup"},
                              {"group", "Schedules"},
                              {"password", "s3cret&more"},
                              {"email", "family@example.org"},
                              {"device", "Kitchen"}});
        for (int i : {B, C})
            ask(i, fnd::ValueDict{{"do", "joinGroup"},
                                  {"group", "Schedules"},
                                  {"password", "s3cret&more"},
                                  {"device", "Device " + device(i).name()}});
        add(A, "category", fnd::ValueDict{{"name", kCategory}, {"icon", "Food.png"}});
        add(A, "payee", fnd::ValueDict{{"name", kPayee}});
        add(A, "subcategory", fnd::ValueDict{{"name", kSubCategory}, {"category", kCategory}, {"icon", "Food.png"}});
        for (const char* account : {kAccount, kSavings})
            add(A, "account",
                fnd::ValueDict{{"name", account},
                               {"type", "Bank"},
                               {"icon", "Bank.png"},
                               {"amount", "500.00"},
                               {"date", "2025-06-15"}});
        ask(A, fnd::ValueDict{{"do", "sendState"}});
        // The relay holds the state for a minute: both receive it before either restarts.
        for (int i : {B, C}) ask(i, fnd::ValueDict{{"do", "receiveState"}});
        for (int i : {B, C}) {
            device(i).stop();  // the restart the prompt asks for
            start(device(i));
        }
    }

    // How many entries of a recurring expense, income or transfer device i holds for the day.
    int entriesOn(int i, const Definition& d, const std::string& day) {
        const std::string database = device(i).databasePath();
        if (d.kind == "recurringIncome")
            return std::stoi(scalar(database, "SELECT count(*) FROM Income WHERE name = " + quoted(d.label) +
                                                  " AND date = " + quoted(day) + ";"));
        if (d.kind == "recurringTransfer")
            return std::stoi(scalar(database, "SELECT count(*) FROM Transfer WHERE notes = " + quoted(d.label) +
                                                  " AND transferDate = " + quoted(day) + ";"));
        if (d.kind == "recurringExpense")
            return std::stoi(scalar(database, "SELECT count(*) FROM Expense WHERE isDetailEntry = 'Y' AND date = " +
                                                  quoted(day) + " AND printf('%.2f', amount) IN (" + quoted(d.amount) +
                                                  ", " + quoted(d.amountAfter()) + ");"));
        return -1;
    }
    // A bill is made one period ahead: the bills of a recurring bill, as "due|amount", in order.
    std::vector<std::string> billsOf(int i, const Definition& d) {
        const std::string sql =
            "SELECT group_concat(x, ' ') FROM (SELECT dueDate || '|' || printf('%.2f', amount) AS x "
            "FROM Bill WHERE notes = " +
            quoted(d.label) + " ORDER BY x);";
        std::vector<std::string> bills;
        std::string all = scalar(device(i).databasePath(), sql);
        for (std::size_t at = 0; !all.empty() && at != std::string::npos;) {
            const std::size_t space = all.find(' ', at);
            bills.push_back(all.substr(at, space == std::string::npos ? space : space - at));
            at = space == std::string::npos ? space : space + 1;
        }
        return bills;
    }
    // The definition as a device holds it: amount, frequency, next date.
    std::vector<std::string> definitionOn(int i, const Definition& d) {
        return firstRow(device(i).databasePath(), "SELECT printf('%.2f', t.amount), t." + frequencyColumn(d.kind) +
                                                      ", t.nextGenDate FROM " + definitionTable(d.kind) + " t" +
                                                      whereOrigin(d.origin) + ";");
    }

    // B or C edits a definition as its form shows it, with these fields.
    void edit(int i, const Definition& d, const std::string& amount, const std::string& frequency,
              const std::string& next) {
        ask(i, fnd::ValueDict{{"do", "write"},
                              {"kind", d.kind},
                              {"op", "update"},
                              {"origin", d.origin},
                              {"fields", fieldsOf(d, amount, frequency, next)}});
    }
    // With the relay away until now, every device stops; the relay comes back and the devices upload
    // what they hold one after the other, in `order`.
    void uploadInOrder(const std::vector<int>& order) {
        for (int i : {A, B, C}) device(i).stop();
        ASSERT_TRUE(startRelay(relayUrl.substr(relayUrl.rfind(':') + 1)));
        for (int i : order) {
            start(device(i));
            EXPECT_TRUE(waitFor([&] { return sentAll(i); })) << device(i).name() << " sent all it had";
        }
    }

    std::unique_ptr<FamilyFolder> folder;
    std::unique_ptr<relaytest::RelayProcess> relay;
    std::string relayUrl;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

class ScheduleEditsTest : public ScheduleFamily, public ::testing::WithParamInterface<bool> {};

TEST_P(ScheduleEditsTest, EveryDeviceKeepsOneEntryPerOccurrenceAndTheEditorsFields) {
    const bool ownerFirst = GetParam();
    formFamily();
    if (HasFailure()) return;
    ASSERT_TRUE(converged()) << "after the initial data";

    const std::string today = ask(A, fnd::ValueDict{{"do", "clock"}})["now"].asString().substr(0, 10);
    const std::string tomorrow = dayAfter(today, 1);
    std::vector<Definition> definitions;
    int cents = 1500;
    for (const char* kind : {"recurringExpense", "recurringIncome", "recurringTransfer", "recurringBill"})
        for (bool weekly : {false, true}) {
            Definition d{kind,
                         weekly,
                         std::string(kind) + (weekly ? " made weekly" : " of a new amount"),
                         std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + "0",
                         {}};
            cents += 100;
            d.origin = add(A, kind, fieldsOf(d, d.amount, kMonthly, tomorrow));
            definitions.push_back(d);
        }
    ASSERT_TRUE(converged()) << "the definitions reached every device";

    // With the relay away, B edits every definition as its form shows it, and A's day passes.
    relay->stop();
    for (const Definition& d : definitions) edit(B, d, d.amountAfter(), d.frequencyAfter(), tomorrow);
    passDayOnA(tomorrow);
    for (const Definition& d : definitions)
        if (d.kind != "recurringBill") {
            EXPECT_EQ(entriesOn(A, d, tomorrow), 1) << d.label << " made by A";
        }

    // Both upload once the relay is back, in the order of the case; C comes back last.
    uploadInOrder(ownerFirst ? std::vector<int>{A, B, C} : std::vector<int>{B, A, C});
    const auto expectTheBooks = [&](const std::string& when) {
        ASSERT_TRUE(converged()) << when << ": every device holds the same books";
        for (int i : {A, B, C})
            for (const Definition& d : definitions) {
                SCOPED_TRACE(device(i).name() + ", " + d.label + ", " + when);
                const auto row = definitionOn(i, d);
                ASSERT_EQ(row.size(), 3u);
                EXPECT_EQ(row[0], d.amountAfter()) << "B's amount";
                EXPECT_EQ(row[1], d.frequencyAfter()) << "B's frequency";
                EXPECT_GT(row[2], tomorrow) << "the next date lies past the occurrence made";
                if (d.kind == "recurringBill") {
                    // A makes a bill one period ahead: the one it made before the edit, as made, once.
                    const auto bills = billsOf(i, d);
                    ASSERT_EQ(bills.size(), 1u) << "one bill";
                    EXPECT_EQ(bills[0].substr(bills[0].find('|') + 1), d.amount) << bills[0];
                } else {
                    EXPECT_EQ(entriesOn(i, d, tomorrow), 1) << "one entry for tomorrow";
                }
            }
    };
    expectTheBooks("after both uploads");
    if (HasFatalFailure()) return;
    // A's next day makes nothing for an occurrence already made (and sends what it made at once).
    passDayOnA(dayAfter(tomorrow, 1));
    ask(A, fnd::ValueDict{{"do", "syncNow"}});
    expectTheBooks("after A's next day");
}

INSTANTIATE_TEST_SUITE_P(UploadOrders, ScheduleEditsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& order) {
                             return order.param ? "OwnerUploadsFirst" : "EditorUploadsFirst";
                         });

// Rounds of edits of A's definitions on B and C while A's days pass, the relay away, the uploads in a
// random order each time. Afterwards every device holds the same books, no definition has two
// entries (or bills) on one day, each definition has the fields of the edit the relay took last, and
// its next date lies past its last entry. BRIVANE_SCHEDULE_SEED and BRIVANE_SCHEDULE_ROUNDS walk other
// and longer series.
class ScheduleRoundsTest : public ScheduleFamily {
protected:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // The days of a definition's entries (a bill: its due days), in order, as one text.
    std::vector<std::string> daysOf(int i, const Definition& d) {
        const std::map<std::string, std::string> days{
            {"recurringExpense", "SELECT date FROM Expense WHERE isDetailEntry = 'Y'"},
            {"recurringIncome", "SELECT date FROM Income WHERE name = " + quoted(d.label)},
            {"recurringTransfer", "SELECT transferDate FROM Transfer WHERE notes = " + quoted(d.label)},
            {"recurringBill", "SELECT dueDate FROM Bill WHERE notes = " + quoted(d.label)}};
        const std::string all = scalar(device(i).databasePath(), "SELECT ifnull(group_concat(x, ' '), '') FROM (" +
                                                                     days.at(d.kind) + " AS x ORDER BY x);");
        std::vector<std::string> split;
        for (std::size_t at = 0; at < all.size(); at += 11) split.push_back(all.substr(at, 10));
        return split;
    }
    std::mt19937 rng;
};

TEST_F(ScheduleRoundsTest, EditsWhileTheOwnersDaysPassEndWithOneEntryPerDayAndTheLastEdit) {
    const char* seedGiven = std::getenv("BRIVANE_SCHEDULE_SEED");
    const unsigned seed = seedGiven ? static_cast<unsigned>(std::stoul(seedGiven)) : 20261216u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    formFamily();
    if (HasFailure()) return;
    ASSERT_TRUE(converged()) << "after the initial data";

    std::string day = ask(A, fnd::ValueDict{{"do", "clock"}})["now"].asString().substr(0, 10);
    struct Fields {
        std::string amount, frequency;
    };
    std::vector<Definition> definitions;
    std::vector<Fields> expected;
    const std::pair<const char*, const char*> kinds[] = {
        {"recurringExpense", kWeekly}, {"recurringIncome", "9"}, {"recurringTransfer", "9"}, {"recurringBill", "7"}};
    for (const auto& [kind, frequency] : kinds) {
        Definition d{kind, false, std::string(kind) + " in rounds", "20.00", {}};
        d.origin = add(A, kind, fieldsOf(d, d.amount, frequency, dayAfter(day, 1)));
        definitions.push_back(d);
        expected.push_back({d.amount, frequency});
    }
    ASSERT_TRUE(converged()) << "the definitions reached every device";

    const char* roundsGiven = std::getenv("BRIVANE_SCHEDULE_ROUNDS");
    const int rounds = roundsGiven ? std::atoi(roundsGiven) : 3;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        relay->stop();
        // B edits every definition, C some, as their forms show them, now and then with a later next
        // date; the schedules fall due within days.
        std::vector<std::vector<std::pair<std::size_t, Fields>>> edits(3);
        const auto editOne = [&](int i, std::size_t which) {
            const Definition& d = definitions[which];
            const auto shown = definitionOn(i, d);
            ASSERT_EQ(shown.size(), 3u);
            const Fields fields{std::to_string(10 + pick(90)) + "." + std::to_string(10 + pick(90)),
                                std::vector<std::string>{kWeekly, "7", "9"}[static_cast<std::size_t>(pick(3))]};
            edit(i, d, fields.amount, fields.frequency, pick(4) ? shown[2] : dayAfter(shown[2], 1 + pick(9)));
            edits[static_cast<std::size_t>(i)].push_back({which, fields});
        };
        for (std::size_t which = 0; which < definitions.size(); ++which) editOne(B, which);
        for (int n = pick(3); n > 0; --n)
            editOne(C, static_cast<std::size_t>(pick(static_cast<int>(definitions.size()))));
        if (HasFatalFailure()) return;
        day = dayAfter(day, 1 + pick(7));
        passDayOnA(day);
        std::vector<int> order{A, B, C};
        std::shuffle(order.begin(), order.end(), rng);
        uploadInOrder(order);
        for (int i : order)
            for (const auto& [which, fields] : edits[static_cast<std::size_t>(i)]) expected[which] = fields;

        ASSERT_TRUE(converged()) << "every device holds the same books";
        for (std::size_t k = 0; k < definitions.size(); ++k) {
            const Definition& d = definitions[k];
            SCOPED_TRACE(d.label);
            const auto row = definitionOn(A, d);
            ASSERT_EQ(row.size(), 3u);
            EXPECT_EQ(row[0], expected[k].amount) << "the last edit's amount";
            EXPECT_EQ(row[1], expected[k].frequency) << "the last edit's frequency";
            const auto days = daysOf(A, d);
            EXPECT_EQ(std::set<std::string>(days.begin(), days.end()).size(), days.size()) << "one entry a day";
            if (d.kind != "recurringBill" && !days.empty()) {
                EXPECT_GT(row[2], days.back()) << "the next date lies past the last entry";
            }
        }
        if (HasFatalFailure()) return;
    }
}

}  // namespace schedule_edits
