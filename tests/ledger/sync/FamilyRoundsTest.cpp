// Random rounds of a family of three: each device adds, edits, deletes and uses payees, accounts,
// categories, subcategories, expenses, income, transfers, bills, recurring entries and budgets
// through the app's own write classes, points schedules at other accounts with other amounts and
// frequencies (daily, weekly, monthly), deletes what schedules pay from or into, pays bills, makes
// the day's recurring entries and rolls budgets over, three days passing a round; the relay is away for some rounds,
// and one device stays away for many; the devices sync in a random order, now and then one is killed while its upload
// is on its way, joins again through another's initial data (writing between its sending and its receipt, and sending
// what still waits as it receives), or restores a backup of its own or of another member made some rounds before,
// before or after such a join. At every settle, every device equals the relay's whole log applied in its order and no
// row of a device or of that order names a record its ledger does not hold, and at the end every device's ledger comes
// back whole from a backup of its own. Brief here; BRIVANE_FAMILY_ROUNDS and BRIVANE_FAMILY_SEEDS (a comma-separated
// list) make it longer (scripts/family-rounds.sh). The seed is printed with every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Family.h"
#include "Platform/foundation/Clock.h"
#include "SyncTestSupport.h"
#include "support/BackupRoundTrip.h"

namespace familyrounds {

using namespace synctest;

class Rounds {
public:
    Rounds(unsigned seed, Family& family) : random_(seed), family_(family) {}

    // One change of a random kind on the open ledger.
    void change() {
        using Change = void (Rounds::*)();
        // Additions come more often than the other changes: most changes need records to work on.
        static const Change kChanges[] = {
            &Rounds::addPayee,
            &Rounds::addPayee,
            &Rounds::addAccount,
            &Rounds::addCategory,
            &Rounds::addPayee,
            &Rounds::editPayee,
            &Rounds::deletePayee,
            &Rounds::addAccount,
            &Rounds::editAccount,
            &Rounds::deleteAccount,
            &Rounds::addCategory,
            &Rounds::addSubCategory,
            &Rounds::deleteSubCategory,
            &Rounds::deleteCategory,
            &Rounds::addExpense,
            &Rounds::addExpense,
            &Rounds::editExpense,
            &Rounds::deleteExpense,
            &Rounds::addTransfer,
            &Rounds::deleteTransfer,
            &Rounds::addIncome,
            &Rounds::addBill,
            &Rounds::editSubCategory,
            &Rounds::addSplitExpense,
            &Rounds::mark,
            &Rounds::mark,
            &Rounds::addSchedule,
            &Rounds::addSchedule,
            &Rounds::deleteSchedule,
            &Rounds::editSchedule,
            &Rounds::editSchedule,
            &Rounds::deleteWhatASchedulePays,
            &Rounds::payBill,
            &Rounds::deleteBill,
            &Rounds::setBudget,
        };
        (this->*kChanges[below(std::size(kChanges))])();
    }

    // What the device's daily tasks make of the day: the entries of its schedules that fell due and,
    // on the group's primary, the budget periods that ended closed.
    void dailyTasks() {
        WriteBatch batch;
        RecurringEntryGeneration::generateRecurringIncomes();
        RecurringEntryGeneration::generateRecurringTransfers();
        RecurringEntryGeneration::generateRecurringExpenses();
        RecurringEntryGeneration::generateRecurringBills();
        RecurringEntryGeneration::generateBudgetHistory();
        batch.commit();
    }

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }

private:
    std::string next(const char* kind) { return fnd::format("%@%d", kind, ++made_); }
    std::string amount() {
        return fnd::format("%d.%02d", 1 + static_cast<int>(below(200)), static_cast<int>(below(100)));
    }

    // A random row of the family's own making (the seed's rows are each device's own), 0 for none.
    int pick(const std::string& table, const std::string& where) {
        const auto keys = column("SELECT key FROM " + table + " WHERE " + where + " ORDER BY deviceIdKey, deviceKey;");
        return keys.empty() ? 0 : std::stoi(keys[below(keys.size())]);
    }
    int pickOrNone(const std::string& table, const std::string& where) { return chance(30) ? 0 : pick(table, where); }
    template <class Record>
    std::optional<Record> record(std::optional<Record> (*get)(int, int), const std::string& table, int key) {
        if (key == 0) return std::nullopt;
        return get(number(fnd::format("SELECT deviceIdKey FROM %@ WHERE key = %d;", table, key)),
                   number(fnd::format("SELECT deviceKey FROM %@ WHERE key = %d;", table, key)));
    }
    int payee() { return pickOrNone("Payee", "name LIKE 'zzP%'"); }
    int account() { return pickOrNone("Account", "name LIKE 'zzA%'"); }
    int subCategory() { return pick("SubCategory", "name LIKE 'zzS%'"); }
    int categoryOf(int sub) { return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", sub)); }

    void addPayee() { PayeeSync::addPayee(next("zzP"), "", "", "", ""); }
    void editPayee() {
        if (auto p = record(&PayeeSync::getPayeeWithDeviceIdKey, "Payee", pick("Payee", "name LIKE 'zzP%'")))
            PayeeSync::updatePayee(*p, p->name + "'", "", "", "", "edited");
    }
    void deletePayee() {
        if (auto p = record(&PayeeSync::getPayeeWithDeviceIdKey, "Payee", pick("Payee", "name LIKE 'zzP%'")))
            PayeeSync::deletePayee(*p);
    }
    void addAccount() {
        AccountSync::addAccount(next("zzA"), "Checking", "bank.png", "USD", std::stod(amount()), "2026-12-01", true);
    }
    void editAccount() {
        if (auto a = record(&AccountSync::getAccountWithDeviceIdKey, "Account", pick("Account", "name LIKE 'zzA%'")))
            AccountSync::updateAccount(*a, a->name + "'", "Checking", "bank.png", std::stod(amount()), "2026-12-01",
                                       true);
    }
    void deleteAccount() {
        if (auto a = record(&AccountSync::getAccountWithDeviceIdKey, "Account", pick("Account", "name LIKE 'zzA%'")))
            AccountSync::deleteAccount(*a);
    }
    void addCategory() {
        const int category = CategorySync::addCategory(next("zzC"), "home.png");
        if (category != 0) SubCategorySync::addSubCategory(category, next("zzS"), "tools.png");
    }
    void addSubCategory() {
        if (const int category = pick("Category", "name LIKE 'zzC%'"))
            SubCategorySync::addSubCategory(category, next("zzS"), "tools.png");
    }
    void editSubCategory() {
        if (auto s = record(&SubCategorySync::getSubCategoryWithDeviceIdKey, "SubCategory", subCategory()))
            SubCategorySync::updateSubCategory(*s, s->name + "'", s->icon);
    }
    void deleteSubCategory() {
        if (auto s = record(&SubCategorySync::getSubCategoryWithDeviceIdKey, "SubCategory", subCategory()))
            SubCategorySync::deleteSubCategory(*s);
    }
    void deleteCategory() {
        if (auto c =
                record(&CategorySync::getCategoryWithDeviceIdKey, "Category", pick("Category", "name LIKE 'zzC%'")))
            CategorySync::deleteCategory(*c);
    }
    void addExpense() {
        const int sub = subCategory();
        if (sub == 0) return;
        const std::string money = amount();
        ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-10", categoryOf(sub), sub, std::stod(money), 1,
                                      next("zzE"), account(), payee(), "USD", money, 0, true);
    }
    void editExpense() {
        auto e = record(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense", pick("Expense", "notes LIKE 'zzE%'"));
        const int sub = subCategory();
        if (!e || sub == 0 || e->masterKey > 0) return;
        const std::string money = amount();
        ExpenseSync::addUpdateExpense(&*e, nullptr, false, e->date, categoryOf(sub), sub, std::stod(money), 1, e->notes,
                                      account(), payee(), "USD", money, 0, true);
    }
    // An expense over two subcategories, from an account.
    void addSplitExpense() {
        const int first = subCategory(), second = subCategory();
        const int from = pick("Account", "name LIKE 'zzA%'");
        if (first == 0 || second == 0 || from == 0) return;
        std::vector<CategorySplit> lines;
        for (const int sub : {first, second}) {
            const std::string money = amount();
            lines.push_back({"", categoryOf(sub), "", sub, money, "USD", money, ""});
        }
        ExpenseSync::addSplitExpense(lines, nullptr, false, "2026-12-10", next("zzE"), from, payee());
    }
    // Marks or unmarks the movement of an expense, income or transfer as reconciled.
    void mark() {
        const auto rows = column(
            "SELECT accountKey || ' ' || transType || ' ' || transKey || ' ' || (checked = 'Y') FROM AccountTrans "
            "WHERE "
            "transType IN (1, 2, 3, 4) ORDER BY key;");
        if (rows.empty()) return;
        std::istringstream row(rows[below(rows.size())]);
        int account = 0, type = 0, key = 0, marked = 0;
        row >> account >> type >> key >> marked;
        AccountSync::reconcileTran(account, static_cast<TransType>(type), key, marked == 0);
    }
    void deleteExpense() {
        if (auto e = record(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense", pick("Expense", "notes LIKE 'zzE%'")))
            ExpenseSync::deleteExpense(*e);
    }
    void addTransfer() {
        const int from = pick("Account", "name LIKE 'zzA%'");
        const int to = pick("Account", "name LIKE 'zzA%'");
        if (from == 0 || to == 0 || from == to) return;
        const std::string money = amount();
        TransferSync::addTransfer("2026-12-11", from, to, money, "USD", money, 0, next("zzT"), nullptr, true);
    }
    void deleteTransfer() {
        if (auto t =
                record(&TransferSync::getTransferWithDeviceIdKey, "Transfer", pick("Transfer", "notes LIKE 'zzT%'")))
            TransferSync::deleteTransfer(*t);
    }
    void addIncome() {
        const std::string money = amount();
        IncomeSync::addIncome(next("zzI"), "2026-12-12", money, "USD", money, 0, "", account(), true);
    }
    void addBill() {
        const int to = pick("Payee", "name LIKE 'zzP%'");
        if (to == 0) return;
        const std::string money = amount();
        const int sub = chance(50) ? subCategory() : 0;
        BillSync::addBill(to, std::stod(money), "USD", money, 0, "2026-12-20", 0, sub == 0 ? 0 : categoryOf(sub), sub,
                          account(), next("zzB"), true);
    }
    // Pays an unpaid bill to a payee with an expense.
    void payBill() {
        auto b = record(&BillSync::getBillWithDeviceIdKey, "Bill", pick("Bill", "billType = 0 AND paid <> 'Y'"));
        const int sub = subCategory();
        if (!b || sub == 0) return;
        const std::string money = fnd::format("%.2f", b->amount);
        ExpenseSync::addUpdateExpense(nullptr, &*b, false, "2026-12-14", categoryOf(sub), sub, b->amount, 1,
                                      next("zzE"), account(), b->payeeKey, "USD", money, 0, true);
    }
    void deleteBill() {
        if (auto b = record(&BillSync::getBillWithDeviceIdKey, "Bill", pick("Bill", "1"))) BillSync::deleteBill(*b);
    }
    // A schedule of a random kind whose next entry is due now or soon, daily, weekly or monthly.
    void addSchedule() {
        const std::string money = amount();
        const std::string due = chance(50) ? "2026-12-13" : "2026-12-20";
        switch (below(4)) {
            case 0:
                if (const int sub = subCategory())
                    RecurringExpenseSync::addRecurringExpense(sub, money, "USD", money, frequency(), due, "", false,
                                                              account(), payee());
                break;
            case 1:
                RecurringIncomeSync::addRecurringIncome(next("zzR"), money, "USD", money, due, "", false, frequency(),
                                                        "", account());
                break;
            case 2: {
                const int from = pick("Account", "name LIKE 'zzA%'"), to = pick("Account", "name LIKE 'zzA%'");
                if (from != 0 && to != 0 && from != to)
                    RecurringTransferSync::addRecurringTransfer(next("zzR"), from, to, money, "USD", money, frequency(),
                                                                due, "", false);
                break;
            }
            default:
                if (const int to = pick("Payee", "name LIKE 'zzP%'")) {
                    const int sub = chance(50) ? subCategory() : 0;
                    RecurringBillSync::addRecurringBill(to, money, "USD", money, due, "", false, 0, 3,
                                                        sub == 0 ? 0 : categoryOf(sub), sub, account(), next("zzB"));
                }
        }
    }
    // Every day, every month or every week.
    int frequency() {
        static const int kFrequencies[] = {9, 0, 6};
        return kFrequencies[below(std::size(kFrequencies))];
    }
    int columnOf(const char* table, const char* column, int key) {
        return number(fnd::format("SELECT %@ FROM %@ WHERE key = %d;", column, table, key));
    }
    // A random schedule of the table as its update needs it: its key, next date and frequency.
    template <class Schedule>
    std::optional<Schedule> schedule(const char* table) {
        Schedule picked;
        picked.key = pick(table, "1");
        if (picked.key == 0) return std::nullopt;
        picked.nextGenDate = value(fnd::format("SELECT nextGenDate FROM %@ WHERE key = %d;", table, picked.key));
        picked.timesAYear = columnOf(table, "timesAYear", picked.key);
        return picked;
    }
    // Points a random schedule at another account (a transfer: one of its two), with another amount
    // and frequency, from the day it stands at.
    void editSchedule() {
        const std::string money = amount();
        switch (below(3)) {
            case 0:
                if (const auto t = schedule<RecurringTransfer>("RecurringTransfer")) {
                    int from = columnOf("RecurringTransfer", "fromAccount", t->key);
                    int to = columnOf("RecurringTransfer", "toAccount", t->key);
                    (chance(50) ? from : to) = pick("Account", "name LIKE 'zzA%'");
                    if (from != 0 && to != 0 && from != to)
                        RecurringTransferSync::updateRecurringTransfer(*t, next("zzR"), from, to, money, "USD", money,
                                                                       frequency(), t->nextGenDate, "", false, 0, true);
                }
                return;
            case 1:
                if (const auto i = schedule<RecurringIncome>("RecurringIncome"))
                    RecurringIncomeSync::updateRecurringIncome(*i, next("zzR"), money, "USD", money, i->nextGenDate, "",
                                                               false, frequency(), "", account(), true);
                return;
            default: {
                const auto e = schedule<RecurringExpense>("RecurringExpense");
                const int sub = subCategory();
                if (e && sub != 0)
                    RecurringExpenseSync::updateRecurringExpense(*e, sub, money, "USD", money, frequency(),
                                                                 e->nextGenDate, "", false, 0, account(), payee(),
                                                                 true);
            }
        }
    }
    // Deletes an account a schedule pays from or into, or a payee a bill schedule pays.
    void deleteWhatASchedulePays() {
        const int a = pick("Account",
                           "key IN (SELECT fromAccount FROM RecurringTransfer UNION SELECT toAccount FROM "
                           "RecurringTransfer UNION SELECT addIncomeTo FROM RecurringIncome UNION SELECT payFrom FROM "
                           "RecurringExpense)");
        const int p = pick("Payee", "key IN (SELECT payeeOrAccountKey FROM RecurringBill WHERE billType = 0)");
        if (a != 0 && (p == 0 || chance(50))) {
            if (auto r = record(&AccountSync::getAccountWithDeviceIdKey, "Account", a)) AccountSync::deleteAccount(*r);
        } else if (auto r = record(&PayeeSync::getPayeeWithDeviceIdKey, "Payee", p)) {
            PayeeSync::deletePayee(*r);
        }
    }
    // Deletes a random schedule of one kind; its write class needs nothing but its key.
    template <class Schedule>
    void deleteOne(const char* table, bool (*remove)(const Schedule&)) {
        Schedule schedule;
        schedule.key = pick(table, "1");
        if (schedule.key != 0) remove(schedule);
    }
    void deleteSchedule() {
        switch (below(4)) {
            case 0:
                return deleteOne("RecurringExpense", &RecurringExpenseSync::deleteRecurringExpense);
            case 1:
                return deleteOne("RecurringIncome", &RecurringIncomeSync::deleteRecurringIncome);
            case 2:
                return deleteOne("RecurringTransfer", &RecurringTransferSync::deleteRecurringTransfer);
            default:
                return deleteOne("RecurringBill", &RecurringBillSync::deleteRecurringBill);
        }
    }
    // A monthly budget on a subcategory, from a day of last month or this one.
    void setBudget() {
        if (const int sub = subCategory())
            SubCategorySync::setBudget2(categoryOf(sub), sub, -1, amount(), 0, chance(50) ? "2026-11-01" : "2026-12-01",
                                        chance(50), "0", "E", 0, true, false);
    }

    std::mt19937 random_;
    Family& family_;
    int made_ = 0;
};

std::vector<unsigned> seeds() {
    std::vector<unsigned> list;
    const char* given = std::getenv("BRIVANE_FAMILY_SEEDS");
    std::stringstream text(given ? given : "11,7,2026");
    for (std::string seed; std::getline(text, seed, ',');)
        if (!seed.empty()) list.push_back(static_cast<unsigned>(std::stoul(seed)));
    return list;
}

int rounds() {
    const char* given = std::getenv("BRIVANE_FAMILY_ROUNDS");
    return given ? std::atoi(given) : 12;
}

class FamilyRoundsTest : public SyncTest {};

TEST_F(FamilyRoundsTest, EverySettleEndsAsTheRelaysOrderApplied) {
    const std::vector<std::string> devices = {kFamilyA, kFamilyB, kFamilyC};
    int run = 0;
    const double firstDay = fnd::Clock::now();
    for (const unsigned seed : seeds()) {
        Family family(devices, ++run);
        Rounds rounds(seed, family);
        const int total = ::familyrounds::rounds();
        // C is away from round 2 for half the rounds; the relay is away every fifth round.
        const int awayFrom = 2, awayUntil = 2 + total / 2;
        // A rolls the budgets over, as the group's primary.
        family.use(kFamilyA);
        DbSync::getDeviceIdKey(kFamilyA);
        synctest::run("UPDATE DeviceInfo SET isPrimary = 'Y' WHERE deviceId = " + fnd::sqlQuote(kFamilyA) + ";");
        // Each seed starts on the test's day.
        fnd::Clock::setManual(firstDay);
        std::map<std::string, fnd::Data> backups;
        bool agreed = true;
        for (int round = 1; round <= total && agreed; ++round) {
            fnd::Clock::advance(3 * 86400.0);
            const auto away = [&](const std::string& device) {
                return device == kFamilyC && round >= awayFrom && round < awayUntil;
            };
            for (const std::string& device : devices) {
                family.use(device);
                rounds.dailyTasks();
                for (std::size_t n = rounds.below(4); n > 0; --n) rounds.change();
            }
            const bool relayAway = round % 5 == 0;
            for (std::size_t i = 0; i < devices.size() && !relayAway; ++i) {
                const std::string& device = devices[(i + rounds.below(devices.size())) % devices.size()];
                if (away(device)) continue;
                if (rounds.chance(10))
                    family.uploadAndDie(device);
                else if (rounds.chance(70))
                    family.upload(device);
                if (rounds.chance(70)) family.download(device, 1 + rounds.below(6));
            }
            const std::string& some = devices[rounds.below(devices.size())];
            const std::string& other = devices[rounds.below(devices.size())];
            if (rounds.chance(10)) backups[some] = family.backup(some);
            if (!relayAway && some != other && !away(some) && !away(other) && rounds.chance(8)) {
                // The receiver may write, and upload, between the sending and its receipt; what it has
                // not uploaded by then goes up as it receives.
                const Family::InitialData state = family.initialDataOf(some);
                family.use(other);
                for (std::size_t n = rounds.below(4); n > 0; --n) rounds.change();
                if (rounds.chance(50)) family.upload(other);
                family.takeInitialData(other, state);
            }
            // A backup of its own or of another member, made before or after a join through initial data.
            const std::string& whose = rounds.chance(50) ? other : some;
            if (backups.count(whose) && rounds.chance(8)) family.restore(other, backups[whose]);
            if (round % 4 == 0 || round == total) {
                family.settle();
                agreed = family.everyDeviceIsTheOracle();
                EXPECT_TRUE(agreed) << "seed " << seed << ", round " << round << " of " << total
                                    << " (BRIVANE_FAMILY_SEEDS=" << seed << ")";
            }
        }
        // Each device's ledger, as the rounds left it, comes back whole from a backup of its own.
        for (const std::string& device : devices) {
            family.use(device);
            EXPECT_TRUE(testenv::backupComesBackWhole()) << "seed " << seed << ", device " << device;
        }
        std::cout << "family rounds: seed " << seed << ", " << total << " rounds, " << family.logSize()
                  << " changes in the log, " << (agreed ? "every device agreed" : "a device differed") << "\n";
    }
}

}  // namespace familyrounds
