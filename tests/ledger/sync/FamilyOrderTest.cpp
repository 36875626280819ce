// Three devices change the same records while the relay is away, then upload in every order: once
// the family has synced, every device's shared tables are the relay's order applied (Family's
// oracle), whatever met what - edits and deletes of one record, uses of a deleted record before and
// after its delete, deletes on two devices at once, a device back after a long absence, a
// schedule's owner generating while another device deletes the schedule or what it names, a device
// joining through another's initial data meanwhile (with changes of its own waiting), and a device
// restoring its own older backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Family.h"
#include "Platform/foundation/Clock.h"
#include "SyncTestSupport.h"

namespace familyorder {

using namespace synctest;

// The record of the open ledger that `where` finds in `table`, read by its origin pair.
template <class Record>
std::optional<Record> find(std::optional<Record> (*get)(int, int), const std::string& table, const std::string& where) {
    // The pair (deviceIdKey, deviceKey) is read in two queries without an ORDER BY, so `where`
    // should match a single row. Answers nullopt when it matches none.
    const auto ids = column("SELECT deviceIdKey FROM " + table + " WHERE " + where + " LIMIT 1;");
    const auto keys = column("SELECT deviceKey FROM " + table + " WHERE " + where + " LIMIT 1;");
    if (ids.empty()) return std::nullopt;
    return get(std::stoi(ids[0]), std::stoi(keys[0]));
}

std::string named(const std::string& name) { return "name = " + fnd::sqlQuote(name); }
std::string noted(const std::string& notes) { return "notes = " + fnd::sqlQuote(notes); }
// Answers the key in the open ledger. The same record may have another key on another device, so
// the cases name records by their text and look the key up after each switch.
int key(const std::string& table, const std::string& where) {
    return number("SELECT key FROM " + table + " WHERE " + where + " LIMIT 1;");
}

int account(const std::string& name) { return key("Account", named(name)); }
int payee(const std::string& name) { return key("Payee", named(name)); }
int subCategory(const std::string& name) { return key("SubCategory", named(name)); }
int categoryOf(int sub) { return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", sub)); }

void addAccount(const std::string& name, double opening) {
    // In these void helpers a failed ASSERT leaves the helper alone; the case goes on, with the
    // failure recorded.
    ASSERT_NE(AccountSync::addAccount(name, "Checking", "bank.png", "USD", opening, "2026-12-01", true), 0);
}

void addExpense(const std::string& notes, double amount, const std::string& sub, const std::string& from,
                const std::string& to = "") {
    // The category is read from the subcategory, so the two agree. An empty `from` or `to` is
    // passed as key 0, meaning no account or no payee. The amount goes in as a number and as text
    // with two decimals, 10 as "10.00".
    const int s = subCategory(sub);
    ASSERT_NE(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-10", categoryOf(s), s, amount, 1, notes,
                                            from.empty() ? 0 : account(from), to.empty() ? 0 : payee(to), "USD",
                                            fnd::format("%.2f", amount), 0, true),
              0);
}

void editExpense(const std::string& notes, double amount, const std::string& sub) {
    // The notes are the handle by which the cases find an expense again, so they are passed back
    // unchanged. Date, account and payee are kept as this ledger has them; the amount and the
    // subcategory, with its category, are what changes.
    const auto e = find(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense", noted(notes));
    ASSERT_TRUE(e);
    const int s = subCategory(sub);
    ASSERT_NE(ExpenseSync::addUpdateExpense(&*e, nullptr, false, e->date, categoryOf(s), s, amount, 1, notes,
                                            e->payFrom, e->payeeKey, "USD", fnd::format("%.2f", amount), 0, true),
              0);
}

void deleteExpense(const std::string& notes) {
    const auto e = find(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense", noted(notes));
    ASSERT_TRUE(e);
    ASSERT_NE(ExpenseSync::deleteExpense(*e), 0);
}

// An expense of `notes` from `from`, split over the subcategories at those amounts.
void addSplitExpense(const std::string& notes, const std::string& from,
                     const std::vector<std::pair<std::string, double>>& parts) {
    // Each part carries its own subcategory and amount, while the notes and the account are given
    // once for the whole. The last argument, 0, leaves the payee out.
    std::vector<CategorySplit> lines;
    for (const auto& [sub, amount] : parts) {
        const std::string money = fnd::format("%.2f", amount);
        lines.push_back({"", categoryOf(subCategory(sub)), "", subCategory(sub), money, "USD", money, ""});
    }
    ASSERT_NE(ExpenseSync::addSplitExpense(lines, nullptr, false, "2026-12-10", notes, account(from), 0), 0);
}

// The part of a split expense in that subcategory.
void deletePart(const std::string& sub) {
    // Parts are the rows with a masterKey above 0. The search goes by subcategory alone, so a case
    // may have just one split part in each.
    const auto e = find(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense",
                        fnd::format("masterKey > 0 AND subCatKey = %d", subCategory(sub)));
    ASSERT_TRUE(e);
    ASSERT_NE(ExpenseSync::deleteExpense(*e), 0);
}

void editAccount(const std::string& name, const std::string& newName, double opening) {
    // Looks the account up by its name in this ledger, so after a rename the next helper must use
    // the new name, as "X'" in the cases below.
    const auto a = find(&AccountSync::getAccountWithDeviceIdKey, "Account", named(name));
    ASSERT_TRUE(a);
    ASSERT_TRUE(AccountSync::updateAccount(*a, newName, "Checking", "bank.png", opening, "2026-12-01", true));
}

void deleteAccount(const std::string& name) {
    const auto a = find(&AccountSync::getAccountWithDeviceIdKey, "Account", named(name));
    ASSERT_TRUE(a);
    ASSERT_TRUE(AccountSync::deleteAccount(*a));
}

void deletePayee(const std::string& name) {
    const auto p = find(&PayeeSync::getPayeeWithDeviceIdKey, "Payee", named(name));
    ASSERT_TRUE(p);
    ASSERT_TRUE(PayeeSync::deletePayee(*p));
}

void addTransfer(const std::string& from, const std::string& to, double amount) {
    ASSERT_NE(TransferSync::addTransfer("2026-12-11", account(from), account(to), fnd::format("%.2f", amount), "USD",
                                        fnd::format("%.2f", amount), 0, "moved", nullptr, true),
              0);
}

void addBill(const std::string& notes, const std::string& to, double amount, const std::string& sub = "") {
    // Without a subcategory, both the category and the subcategory are passed as 0; categoryOf()
    // is not asked about a key that does not exist.
    const int s = sub.empty() ? 0 : subCategory(sub);
    ASSERT_NE(BillSync::addBill(payee(to), amount, "USD", fnd::format("%.2f", amount), 0, "2026-12-20", 0,
                                s == 0 ? 0 : categoryOf(s), s, 0, notes, true),
              0);
}

// The day's occurrences of this device's schedules.
void generate() {
    // The three kinds are generated inside one batch, which is committed at the end. Transfers
    // have a function of their own, so a case decides which of the two it runs.
    WriteBatch batch;
    RecurringEntryGeneration::generateRecurringIncomes();
    RecurringEntryGeneration::generateRecurringExpenses();
    RecurringEntryGeneration::generateRecurringBills();
    ASSERT_TRUE(batch.commit());
}

void generateTransfers() {
    WriteBatch batch;
    RecurringEntryGeneration::generateRecurringTransfers();
    ASSERT_TRUE(batch.commit());
}

void deleteSubCategoryAndCategory(const std::string& sub) {
    const auto h = find(&SubCategorySync::getSubCategoryWithDeviceIdKey, "SubCategory", named(sub));
    ASSERT_TRUE(h);
    // The category's key is kept from the record before the subcategory goes; the category itself
    // is looked up after that. With basics(), "Lease" is still in "Dwelling" when the category is
    // deleted, so more than the named subcategory is affected.
    const auto category = h->catKey;
    ASSERT_TRUE(SubCategorySync::deleteSubCategory(*h));
    const auto g = find(&CategorySync::getCategoryWithDeviceIdKey, "Category", fnd::format("key = %d", category));
    ASSERT_TRUE(g);
    ASSERT_TRUE(CategorySync::deleteCategory(*g));
}

// A category "Dwelling" with the subcategories "Lease" and "Mending", and the payee "Shop".
void basics() {
    // These names are what the helpers look up, and most cases start here. It writes to whichever
    // ledger is open, which at the start of a case is A's.
    const int home = CategorySync::addCategory("Dwelling", "home.png");
    ASSERT_NE(SubCategorySync::addSubCategory(home, "Lease", "rent.png"), 0);
    ASSERT_NE(SubCategorySync::addSubCategory(home, "Mending", "tools.png"), 0);
    ASSERT_NE(PayeeSync::addPayee("Shop", "", "", "", ""), 0);
}

// The basics, settled, and B's schedule of a bill to Shop whose next one is due today.
void billScheduleOfB(Family& family) {
    // Settling first gives B the payee that its schedule names. The schedule is written on B
    // because generate() makes the entries of the device's own schedules. B stays in use, and the
    // test's own settle then sends the schedule out.
    basics();
    family.settle();
    family.use(kFamilyB);
    ASSERT_NE(RecurringBillSync::addRecurringBill(payee("Shop"), "25", "USD", "25", "2026-12-13", "", false, 0, 3, 0, 0,
                                                  0, "monthly"),
              0);
}

// The changes one device makes without hearing of the others. The test makes them with that
// device's ledger open and uploads nothing in between.
struct Apart {
    std::string device;
    std::function<void()> changes;
};

// The steps run in this order: `before`, a settle, `apart`, `meanwhile`, the uploads in the order
// being tried, and a last settle. The list order of `apart` is the order of writing, not of
// uploading. A change that `meanwhile` uploads itself has its place in the log already, whatever
// order follows.
struct Case {
    const char* name;
    std::function<void(Family&)> before;  // made on A and settled
    std::vector<Apart> apart;             // each device's changes while the relay is away
    std::function<void(Family&)> meanwhile = nullptr;
    std::vector<std::string> held = {};  // texts of rows that the relay's order applied holds in the end
};

std::vector<Case> cases() {
    return {
        {"a deleted expense's key is not given to the next one",
         [](Family&) {
             // The upload orders put B's edit of E before or after A's delete of it. If F took E's
             // key on A, anything still held under that key would then mean another expense.
             basics();
             addAccount("X", 100);
             addExpense("E", 10, "Lease", "X");
         },
         {{kFamilyB, [] { editExpense("E", 99, "Lease"); }},
          {kFamilyA,
           [] {
               const int e = key("Expense", noted("E"));
               deleteExpense("E");
               addExpense("F", 20, "Lease", "X");
               // Compares A's local keys, at once and before any sync.
               EXPECT_NE(key("Expense", noted("F")), e);
           }}}},
        {"a record comes back as the order left it",
         [](Family&) {
             // P opens with 10, and the three changes are a rename with an opening of 500, a
             // delete and a transfer into P. In the order B, A, C the transfer uses an account
             // deleted after its edit; in A, C, B the edit comes last. The oracle decides what P
             // looks like in each.
             addAccount("P", 10);
             addAccount("Q", 100);
         },
         {{kFamilyB,
           [] {
               const auto p = find(&AccountSync::getAccountWithDeviceIdKey, "Account", named("P"));
               ASSERT_TRUE(p);
               ASSERT_TRUE(
                   AccountSync::updateAccount(*p, "P renamed", "Checking", "bank.png", 500, "2026-12-01", true));
           }},
          {kFamilyA, [] { deleteAccount("P"); }},
          {kFamilyC, [] { addTransfer("Q", "P", 5); }}}},
        {"two devices delete a payee a third one pays",
         [](Family&) {
             // Of the six orders, two put the expense between the deletes: A, B, C and C, B, A.
             // There the payee is deleted, used, and deleted again by a device that had not seen
             // the use.
             basics();
             ASSERT_NE(PayeeSync::addPayee("Z", "", "", "", ""), 0);
             addAccount("X", 100);
         },
         {{kFamilyA, [] { deletePayee("Z"); }},
          {kFamilyC, [] { deletePayee("Z"); }},
          {kFamilyB, [] { addExpense("to Z", 10, "Lease", "X", "Z"); }}}},
        {"a device uses a record, then deletes it, while another uses it",
         [](Family&) {
             basics();
             addAccount("X", 100);
             addAccount("Y", 100);
         },
         {{kFamilyA,
           [] {
               // A's own use of X comes before its delete in the same upload. B's transfer then
               // lands before both or after both, since a device's changes enter the log together.
               addExpense("from X", 10, "Lease", "X");
               deleteAccount("X");
           }},
          {kFamilyB, [] { addTransfer("Y", "X", 10); }}}},
        {"a category deleted with its subcategory while a bill and a schedule name them",
         [](Family&) {
             basics();
             addAccount("X", 100);
         },
         {{kFamilyA, [] { deleteSubCategoryAndCategory("Mending"); }},
          {kFamilyC, [] { addBill("roof", "Shop", 40, "Mending"); }},
          {kFamilyB,
           [] {
               // The start lies in January 2027 and generate() is not called here, so the schedule
               // makes no expense: what is tested is the references it holds itself.
               ASSERT_NE(RecurringExpenseSync::addRecurringExpense(subCategory("Mending"), "15", "USD", "15", 12,
                                                                   "2027-01-05", "", false, account("X"), 0),
                         0);
           }}}},
        {"a bill deleted on one device while another edits it",
         [](Family& family) {
             basics();
             ASSERT_NE(PayeeSync::addPayee("Q", "", "", "", ""), 0);
             addBill("B1", "Q", 12);
             family.settle();
             // settle() leaves the last device, C, in use, so a case that goes on writing on A has
             // to ask for it again.
             family.use(kFamilyA);
             deletePayee("Q");
             family.settle();
             family.use(kFamilyA);
             // B2 is written after Q's delete has settled, so the delete and the edit below
             // compete over B2 alone. Its payee, Shop, stays.
             addBill("B2", "Shop", 20);
         },
         {{kFamilyA,
           [] {
               const auto b = find(&BillSync::getBillWithDeviceIdKey, "Bill", noted("B2"));
               ASSERT_TRUE(b);
               ASSERT_TRUE(BillSync::deleteBill(*b));
           }},
          {kFamilyB,
           [] {
               const auto b = find(&BillSync::getBillWithDeviceIdKey, "Bill", noted("B2"));
               ASSERT_TRUE(b);
               ASSERT_TRUE(BillSync::updateBill(*b, b->payeeKey, 33, "USD", "33.00", b->dueDate, 0, 0, 0, 0, "B2"));
           }}}},
        {"an account deleted while the schedules' owner makes the day's entries into it",
         [](Family& family) {
             basics();
             addAccount("X", 100);
             family.settle();
             family.use(kFamilyB);
             // Both schedules belong to B and fall due on the 13th, so generate() on B makes an
             // expense from X and an income into X while A deletes X.
             ASSERT_NE(RecurringExpenseSync::addRecurringExpense(subCategory("Lease"), "30", "USD", "30", 12,
                                                                 "2026-12-13", "", false, account("X"), 0),
                       0);
             ASSERT_NE(RecurringIncomeSync::addRecurringIncome("Pay", "70", "USD", "70", "2026-12-13", "", false, 12,
                                                               "", account("X")),
                       0);
         },
         {{kFamilyA, [] { deleteAccount("X"); }}, {kFamilyB, [] { generate(); }}}},
        {"a device back after a long absence used a subcategory the others deleted",
         [](Family&) {
             basics();
             // The expense has no account, so the subcategory is the one record that the edit and
             // the delete contend for.
             addExpense("E", 10, "Lease", "");
         },
         {{kFamilyC, [] { editExpense("E", 10, "Mending"); }},
          {kFamilyA,
           [] {
               const auto h = find(&SubCategorySync::getSubCategoryWithDeviceIdKey, "SubCategory", named("Mending"));
               ASSERT_TRUE(h);
               ASSERT_TRUE(SubCategorySync::deleteSubCategory(*h));
           }}},
         [](Family& family) {
             // A and B take turns, B on the even numbers, with a sync after each payee. A's
             // waiting delete of "Mending" goes out at i = 1, ahead of "Payee 1", while C stays
             // silent. C's edit therefore follows the delete and the payees in the log in both
             // upload orders.
             for (int i = 0; i < 26; ++i) {
                 const std::string& device = i % 2 ? kFamilyA : kFamilyB;
                 family.use(device);
                 ASSERT_NE(PayeeSync::addPayee(fnd::format("Payee %d", i), "", "", "", ""), 0);
                 family.sync(device);
             }
         }},
        {"a payee used again after a delete, while another device's use brought it back first",
         [](Family&) {
             basics();
             ASSERT_NE(PayeeSync::addPayee("Z", "", "", "", ""), 0);
             addAccount("X", 100);
         },
         {{kFamilyC, [] { deletePayee("Z"); }}, {kFamilyB, [] { addExpense("F", 10, "Lease", "X", "Z"); }}},
         [](Family& family) {
             // The log gets C's delete of Z, then A's expense E to Z and A's own delete. A has not
             // downloaded, so Z still exists there. B has received the first delete while its
             // expense F waits, and F goes out last in both orders, after two deletes and a use
             // between them.
             family.upload(kFamilyC);
             family.download(kFamilyB);
             family.use(kFamilyA);
             addExpense("E", 20, "Lease", "X", "Z");
             deletePayee("Z");
             family.upload(kFamilyA);
         }},
        {"a split expense's last part deleted while another device edits the expense",
         [](Family& family) {
             basics();
             addAccount("X", 100);
             // The parts come to 25. "Lease" is deleted and settled before the devices part, so
             // "Mending" is the last part left when B deletes it.
             addSplitExpense("S", "X", {{"Lease", 10}, {"Mending", 15}});
             family.settle();
             family.use(kFamilyA);
             // Made on A but not uploaded here: the settle that follows `before` carries it to the
             // others.
             deletePart("Lease");
         },
         {{kFamilyB, [] { deletePart("Mending"); }},
          {kFamilyA,
           [] {
               const auto x = find(&AccountSync::getAccountWithDeviceIdKey, "Account", named("X"));
               ASSERT_TRUE(x);
               ASSERT_TRUE(
                   AccountSync::updateAccount(*x, "X renamed", "Checking", "bank.png", 100, "2026-12-01", true));
           }},
          {kFamilyC, [] { editExpense("S", 30, "Lease"); }}}},
        {"a payee deleted while its schedule's owner makes the next bill",
         billScheduleOfB,
         {{kFamilyA, [] { deletePayee("Shop"); }}, {kFamilyB, [] { generate(); }}}},
        {"a schedule deleted while its owner makes the next bill",
         billScheduleOfB,
         {{kFamilyA,
           [] {
               // The condition 1 is true for each row, so this finds the schedule just because the
               // ledger holds a single one.
               const auto r = find(&RecurringBillSync::getRecurringBillWithDeviceIdKey, "RecurringBill", "1");
               ASSERT_TRUE(r);
               ASSERT_TRUE(RecurringBillSync::deleteRecurringBill(*r));
           }},
          {kFamilyB, [] { generate(); }}}},
        {"a device joins through initial data after a payee's delete that a waiting expense outlives",
         [](Family&) {
             // sendInitialData() syncs A first, so Z's delete enters the log ahead of B's expense
             // and A's state comes without Z. When the expense reaches C, it names a payee that
             // C's new ledger was not given.
             basics();
             ASSERT_NE(PayeeSync::addPayee("Z", "", "", "", ""), 0);
             addAccount("FA", 100);
         },
         {{kFamilyB, [] { addExpense("to Z", 25, "Lease", "FA", "Z"); }}, {kFamilyA, [] { deletePayee("Z"); }}},
         [](Family& family) { family.sendInitialData(kFamilyA, kFamilyC); }},
        {"a device joins through initial data after an account's delete that a waiting expense outlives",
         [](Family&) {
             // The same with an account in place of the payee, so the expense's movement depends
             // on the deleted record as well.
             basics();
             addAccount("FA", 100);
         },
         {{kFamilyB, [] { addExpense("from FA", 15, "Lease", "FA"); }}, {kFamilyA, [] { deleteAccount("FA"); }}},
         [](Family& family) { family.sendInitialData(kFamilyA, kFamilyC); }},
        {"initial data sent while its sender's edit waits",
         [](Family&) {
             // The sync inside sendInitialData() sends A's edit before the state is made. That
             // matters because in the ordinary mode C is not sent A's changes up to relayHeld: the
             // amount of 55 has to reach it inside the state.
             basics();
             addAccount("X", 100);
             addExpense("E", 10, "Lease", "X");
         },
         {{kFamilyA, [] { editExpense("E", 55, "Lease"); }}, {kFamilyB, [] { addExpense("F", 5, "Mending", "X"); }}},
         [](Family& family) { family.sendInitialData(kFamilyA, kFamilyC); }},
        {"a device takes initial data sent before its own change reached the relay",
         [](Family&) {
             basics();
             addAccount("X", 100);
         },
         {{kFamilyC, [] { addExpense("C1", 7, "Lease", "X"); }}, {kFamilyB, [] { addExpense("B1", 5, "Lease", "X"); }}},
         [](Family& family) {
             // The state is made while C1 still waits on C. If the log then holds n changes, C1
             // goes in after n, so the state cannot contain it. Taking the state replaces the
             // ledger in which C1 was written, and C has to get its own change back from the log.
             const Family::InitialData state = family.initialDataOf(kFamilyA);
             family.upload(kFamilyC);
             family.takeInitialData(kFamilyC, state);
         }},
        {"a device refuses initial data that holds an edit of its sender",
         [](Family&) {
             // A's edit to 55 lies within relayHeld, but the state that carries it is refused, so
             // C keeps its old ledger. C must still end with 55, and with its own C1.
             basics();
             addAccount("X", 100);
             addExpense("E", 10, "Lease", "X");
         },
         {{kFamilyA, [] { editExpense("E", 55, "Lease"); }}, {kFamilyC, [] { addExpense("C1", 7, "Lease", "X"); }}},
         [](Family& family) { family.refuseInitialData(kFamilyC, family.initialDataOf(kFamilyA)); }},
        {"a device restores its own backup made before changes it sent since",
         [](Family&) {
             basics();
             addAccount("X", 100);
         },
         {{kFamilyA, [] { addExpense("A1", 10, "Lease", "X"); }},
          {kFamilyB, [] { addExpense("B1", 5, "Lease", "X"); }}},
         [](Family& family) {
             // The backup holds A1 while it still waits. A1 is then sent, so after the restore it
             // is waiting again, and the relay recognises its uuid and gives the old number back.
             // A2 is not in the backup and has to come from the log. backup() and upload() leave A
             // in use, so A2 is written there.
             const fnd::Data kept = family.backup(kFamilyA);
             family.upload(kFamilyA);
             addExpense("A2", 20, "Mending", "X");
             family.sync(kFamilyA);
             family.restore(kFamilyA, kept);
         }},
        // Each device's own first expense takes the same key; the backup's holds C's key.
        {"a device restores another member's backup, which holds its own change's key",
         [](Family&) {
             basics();
             addAccount("FA", 100);
         },
         {{kFamilyB, [] { addExpense("EB", 40, "Lease", "FA"); }},
          {kFamilyC, [] { addExpense("EC", 25, "Lease", "FA"); }}},
         [](Family& family) {
             // The backup is made after EB was sent, so nothing of B's waits in it.
             family.upload(kFamilyB);
             const fnd::Data ofB = family.backup(kFamilyB);
             family.sync(kFamilyC);
             editExpense("EC", 30, "Mending");
             family.upload(kFamilyC);
             family.restore(kFamilyC, ofB);
             // After the restore, EC and its edit are in the relay's log but not in C's ledger.
             // EC2 is written before C has read them back, at the moment when its key could meet
             // that of EC.
             addExpense("EC2", 5, "Lease", "FA");
         }},
        // C reads the relay's log before it sends what the backup left waiting: B's edit, which A's
        // later edit sets again.
        {"a device restores another member's backup that holds a change still waiting",
         [](Family&) {
             basics();
             addAccount("X", 100);
             addExpense("E", 10, "Lease", "X");
         },
         {{kFamilyB, [] { editExpense("E", 20, "Lease"); }}},
         [](Family& family) {
             // The backup is made before B uploads, so the edit to 20 is still waiting in it. A
             // then edits E to 30 without having seen 20, and the log reads 20, 30. When C later
             // sends the 20 it found waiting, its uuid is known and nothing is appended, so 30
             // stays last.
             const fnd::Data ofB = family.backup(kFamilyB);
             family.upload(kFamilyB);
             family.use(kFamilyA);
             editExpense("E", 30, "Mending");
             family.sync(kFamilyA);
             family.restore(kFamilyC, ofB);
             family.download(kFamilyC);
         }},
        // The move and the delete reach A in batches of their own: the mark, made again after the move,
        // names an account the delete then removes.
        {"a mark set while another device moves the entry to another account and deletes the first",
         [](Family&) {
             basics();
             addAccount("X", 100);
             addAccount("Y", 100);
             addExpense("E", 10, "Lease", "X");
         },
         {{kFamilyB,
           [] {
               const auto e = find(&ExpenseSync::getExpenseWithDeviceIdKey, "Expense", noted("E"));
               ASSERT_TRUE(e);
               ASSERT_NE(ExpenseSync::addUpdateExpense(&*e, nullptr, false, e->date, e->catKey, e->subCatKey, 10, 1,
                                                       "E", account("Y"), 0, "USD", "10.00", 0, true),
                         0);
               deleteAccount("X");
           }},
          {kFamilyA,
           [] {
               ASSERT_TRUE(
                   AccountSync::reconcileTran(account("X"), TransType::Expense, key("Expense", noted("E")), true));
           }}},
         [](Family& family) {
             // Both uploads are made here, so the log holds B's move, B's delete and A's mark in
             // that order in both runs. The batch size of 1 makes A apply the move and the delete
             // separately.
             family.upload(kFamilyB);
             family.upload(kFamilyA);
             family.download(kFamilyA, 1);
         }},
        {"a joining device writes between the sending of initial data and its receipt",
         [](Family&) { basics(); },
         {{kFamilyA, [] { ASSERT_NE(PayeeSync::addPayee("FP", "", "", "", ""), 0); }}},
         [](Family& family) {
             // The state is made first, then C writes a payee, an account and an expense that uses
             // both, and sends them. Nothing waits when the state comes, so it is taken at once.
             // It knows none of the three, and they have to return from the relay's log with their
             // references intact.
             const Family::InitialData state = family.initialDataOf(kFamilyA);
             family.use(kFamilyC);
             ASSERT_NE(PayeeSync::addPayee("PC", "", "", "", ""), 0);
             addAccount("XC", 50);
             addExpense("to PC", 10, "Lease", "XC", "PC");
             family.upload(kFamilyC);
             family.takeInitialData(kFamilyC, state);
         }},
        // C's changes and A's payee hold the same keys on their devices.
        {"a device receives initial data while changes it wrote with the relay away wait",
         [](Family&) {
             basics();
             // Here C's changes are still waiting when the state arrives, so takeInitialData()
             // first checks that the state is refused, then uploads them and takes it. The texts
             // listed at the end make sure that PC and its expense were not lost on the way.
             addAccount("X", 100);
         },
         {{kFamilyA, [] { ASSERT_NE(PayeeSync::addPayee("FP", "", "", "", ""), 0); }},
          {kFamilyC,
           [] {
               ASSERT_NE(PayeeSync::addPayee("PC", "", "", "", ""), 0);
               addExpense("to PC", 10, "Lease", "X", "PC");
           }}},
         [](Family& family) { family.sendInitialData(kFamilyA, kFamilyC); },
         {"|name='PC'", "|notes='to PC'"}},
        // B's edit of X, passed over on C for C's later edit of X, is what B's delete keeps of X: C's
        // expense brings X back as B left it, on C as on every other device.
        {"an edit passed over for a later one of this device is kept by a delete between them",
         [](Family&) {
             basics();
             addAccount("X", 49.14);
         },
         {{kFamilyB,
           [] {
               // The second call uses the new name because deleteAccount() finds the account by
               // the name it has now. B's edit and delete enter the log together, so C's edit and
               // expense come before both or after both.
               editAccount("X", "X'", 13.72);
               deleteAccount("X'");
           }},
          {kFamilyC,
           [] {
               editAccount("X", "X''", 27.93);
               addExpense("from X", 5, "Lease", "X''");
           }}}},
        // The same with two edits, and the delete received in a later download than the edits it keeps.
        {"edits passed over in one download are kept by a delete received in a later one",
         [](Family&) {
             basics();
             addAccount("X", 49.14);
         },
         {{kFamilyB,
           [] {
               editAccount("X", "X'", 13.72);
               editAccount("X'", "X'", 8.05);
           }},
          {kFamilyC,
           [] {
               editAccount("X", "X''", 27.93);
               addExpense("from X", 5, "Lease", "X''");
           }}},
         [](Family& family) {
             // C receives the two edits while its own edit waits; the delete is written and sent
             // afterwards, so it reaches C in a later download. C's changes go out last in both
             // orders, after the delete.
             family.upload(kFamilyB);
             family.download(kFamilyC);
             family.use(kFamilyB);
             deleteAccount("X'");
             family.upload(kFamilyB);
         }},
    };
}

class FamilyOrderTest : public SyncTest {};

TEST_F(FamilyOrderTest, EveryUploadOrderEndsAsTheRelaysOrderApplied) {
    // Each case and order takes the next number, so the families get folders of their own and none
    // starts on ledgers an earlier run left.
    int run = 0;
    for (const Case& c : cases()) {
        // Collects the devices that made changes, each once. Three of them give six runs, two give
        // two, one gives one.
        std::vector<std::string> order;
        for (const Apart& apart : c.apart)
            if (std::find(order.begin(), order.end(), apart.device) == order.end()) order.push_back(apart.device);
        // next_permutation stops after the last order in sorted sequence, so starting from the
        // smallest is what makes the loop visit every order.
        std::sort(order.begin(), order.end());
        do {
            std::string told;
            // Character 7 of an identifier is its device letter: "0000000B-..." gives B, so a
            // trace reads "BAC".
            for (const auto& device : order) told += device.substr(7, 1);
            SCOPED_TRACE(fnd::format("%@, uploads in the order %@", c.name, told));
            Family family({kFamilyA, kFamilyB, kFamilyC}, ++run);
            family.use(kFamilyA);
            c.before(family);
            // Gives the devices a common start; from here on they differ through `apart` and
            // `meanwhile`.
            family.settle();
            for (const Apart& apart : c.apart) {
                family.use(apart.device);
                apart.changes();
            }
            if (c.meanwhile) c.meanwhile(family);
            // Fixes the relay's order for what still waits. The settle after it finds little or
            // nothing left to send and brings the log to the devices.
            for (const std::string& device : order) family.upload(device);
            family.settle();
            EXPECT_TRUE(family.everyDeviceIsTheOracle());
            const std::vector<std::string> ordered = family.oracleRows();
            // Comparing with the oracle cannot show a change that never reached the relay, since
            // it would be missing on both sides. These texts are looked for in the oracle's rows,
            // written as rowsOf() writes them: "|name='PC'" with the quotes.
            for (const std::string& text : c.held)
                EXPECT_TRUE(std::any_of(ordered.begin(), ordered.end(), [&](const std::string& row) {
                    return row.find(text) != std::string::npos;
                })) << text;
            for (const std::string& device : {kFamilyA, kFamilyB, kFamilyC}) {
                // oracleRows() left the oracle's ledger open, so each device is opened again
                // before it is asked. None may report a line about unapplied changes.
                family.use(device);
                EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt) << device;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// B's daily transfer of 23.00 from FA to FB, which A points at B's account X while C, not having
// seen that, deletes X, and B, away, makes the next day's transfer. Then B makes three days more.
// Whatever order the relay gives the three, no device holds a row naming a record that is gone, and
// the accounts hold what they were opened with, 100.00, between them: no transfer leaves an account
// for none. Where a use of the schedule or of X (B's day, A's edit) comes after the delete, X comes
// back with the schedule on every device, and FA pays it the three days after the edit; where the
// delete comes last, the schedule goes with X.
TEST_F(FamilyOrderTest, AScheduleMovedOnAfterTheDeleteOfTheAccountItPaysIntoBringsItBack) {
    const std::vector<std::string> devices = {kFamilyA, kFamilyB, kFamilyC};
    // Already in sorted order, as the loop's next_permutation needs. `devices` is kept apart so
    // that settle() works in the same sequence whichever order is tried.
    std::array<std::string, 3> order = {kFamilyA, kFamilyB, kFamilyC};
    // Starts above the numbers the other test counts up from 1, so the two tests' folder names
    // stay apart.
    int run = 100;
    const double firstDay = fnd::Clock::now();
    do {
        std::string told;
        for (const auto& device : order) told += device.substr(7, 1);
        SCOPED_TRACE("uploads in the order " + told);
        // Each run moves the clock on by four days, one before the first generation and three in
        // the loop. Without setting it back, the second order would start with transfers long
        // overdue.
        fnd::Clock::setManual(firstDay);
        Family family(devices, ++run);
        family.use(kFamilyA);
        addAccount("FA", 100);
        addAccount("FB", 0);
        family.settle();
        family.use(kFamilyB);
        addAccount("X", 0);
        ASSERT_NE(RecurringTransferSync::addRecurringTransfer("R", account("FA"), account("FB"), "23", "USD", "23", 9,
                                                              "2026-12-14", "", false),
                  0);
        family.settle();

        family.use(kFamilyA);
        const auto r =
            find(&RecurringTransferSync::getRecurringTransferWithDeviceIdKey, "RecurringTransfer", named("R"));
        ASSERT_TRUE(r);
        // The target account is what changes; the source and the next date are passed on as the
        // record has them, so no day is skipped or repeated. Nothing is uploaded yet, so B's
        // schedule still pays into FB.
        ASSERT_TRUE(RecurringTransferSync::updateRecurringTransfer(*r, "R", r->fromAccount, account("X"), "23", "USD",
                                                                   "23", 9, r->nextGenDate, "", false, 0, true));
        family.use(kFamilyC);
        deleteAccount("X");
        // The schedule starts on the 14th, so the clock has to reach that day before B can make
        // its first transfer. That transfer goes to FB.
        fnd::Clock::advance(86400);
        family.use(kFamilyB);
        generateTransfers();
        for (const std::string& device : order) family.upload(device);
        for (int day = 0; day < 3; ++day) {
            // Settles before each new day, so B generates from the schedule as the relay's order
            // left it. The last day's transfer is carried by the settle after the loop.
            family.settle();
            fnd::Clock::advance(86400);
            family.use(kFamilyB);
            generateTransfers();
        }
        family.settle();
        EXPECT_TRUE(family.everyDeviceIsTheOracle());

        // A use of X or of the schedule ordered after the delete brings X back.
        const bool xStays = order.back() != kFamilyC;
        for (const std::string& device : devices) {
            family.use(device);
            const auto balance = [](const std::string& accounts) {
                // Types 1, 3 and 7 take money out and count as negative; the rest add. Because
                // total() gives 0.0 when no row matches, an account that is gone reads "0.00". The
                // argument is a ready SQL list with its quotes.
                return value(
                    "SELECT printf('%.2f', total(CASE WHEN t.transType IN (1, 3, 7) THEN -t.transAmount ELSE "
                    "t.transAmount END)) FROM AccountTrans t JOIN Account a ON a.key = t.accountKey WHERE a.name IN (" +
                    accounts + ");");
            };
            // With X kept, FA holds 100 - 23 - 3 * 23 = 8, FB 23 and X 69. With X gone, the
            // schedule made the first transfer alone: FA holds 77 and FB 23. Both come to 100, and
            // a transfer with one side missing would break the sum.
            EXPECT_EQ(balance("'FA', 'FB', 'X'"), "100.00") << device;
            EXPECT_EQ(balance("'FB'"), "23.00") << device;
            EXPECT_EQ(balance("'X'"), xStays ? "69.00" : "0.00") << device;
            // Tells an account that is gone from one that is merely empty, which the balance of
            // "0.00" cannot do, and would also show X brought back twice.
            EXPECT_EQ(number("SELECT count(*) FROM Account WHERE name = 'X';"), xStays ? 1 : 0) << device;
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace familyorder
