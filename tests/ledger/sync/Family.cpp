#include "Family.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "SyncTestSupport.h"

namespace synctest {

namespace {

const std::string kOracle = "0000000F-0000-4000-8000-0000000000F0";

// "<device>/<origin key>" of the row of `table` whose key is the SQL expression `key`; "none" for
// no key, "gone" for a key no row holds.
std::string origin(const std::string& table, const std::string& key) {
    return fnd::format(
        "ifnull((SELECT ifnull((SELECT deviceId FROM DeviceInfo WHERE key = o.deviceIdKey), '') || '/' || o.deviceKey "
        "FROM %@ o WHERE o.key = %@), CASE WHEN ifnull(%@, 0) IN (0, -1) THEN 'none' ELSE 'gone' END)",
        table, key, key);
}

struct Reference {
    const char* column;
    std::string table;  // "" : by the row's billType, payees (0) or accounts (1)
    std::string otherwise = "";
};

struct Shared {
    std::string table;
    std::vector<Reference> references;
    std::vector<std::string> left;  // columns that are the device's own
};

const std::vector<Shared>& sharedTables() {
    static const std::vector<Shared> tables = {
        {"Category", {}, {"deleteOK"}},
        {"SubCategory", {{"catKey", "Category"}, {"payFrom", "Account"}, {"payee", "Payee"}}, {"deleteOK"}},
        {"Expense",
         {{"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"masterKey", "Expense"},
          {"payFrom", "Account"},
          {"payeeKey", "Payee"},
          {"billKey", "Bill"},
          {"recurringKey", "RecurringExpense"}},
         {"includesReceipt"}},
        {"Income", {{"masterKey", "Income"}, {"addIncomeTo", "Account"}, {"recurringKey", "RecurringIncome"}}, {}},
        {"Bill",
         {{"payeeKey", "", "Payee|Account"},
          {"expenseKey", "", "Expense|Transfer"},
          {"recurringKey", "RecurringBill"},
          {"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"fromAccountKey", "Account"}},
         {}},
        {"Payee", {}, {}},
        {"Account", {}, {"deleteOK"}},
        {"Transfer",
         {{"fromAccount", "Account"},
          {"toAccount", "Account"},
          {"billKey", "Bill"},
          {"recurringKey", "RecurringTransfer"}},
         {}},
        {"RecurringExpense",
         {{"subCatKey", "SubCategory"}, {"catKey", "Category"}, {"payFrom", "Account"}, {"payee", "Payee"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"RecurringIncome", {{"addIncomeTo", "Account"}}, {"startDate", "madeCount", "madeThrough"}},
        {"RecurringTransfer",
         {{"fromAccount", "Account"}, {"toAccount", "Account"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"RecurringBill",
         {{"payeeOrAccountKey", "", "Payee|Account"},
          {"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"fromAccountKey", "Account"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"BudgetSettings", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"BudgetHistory", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"BudgetFuture", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"Budget", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
    };
    return tables;
}

std::string referenceSql(const Reference& reference) {
    const std::string key = std::string("t.") + reference.column;
    if (!reference.table.empty()) return origin(reference.table, key);
    const auto bar = reference.otherwise.find('|');
    return "CASE WHEN t.billType = 1 THEN " + origin(reference.otherwise.substr(bar + 1), key) + " ELSE " +
           origin(reference.otherwise.substr(0, bar), key) + " END";
}

std::vector<std::string> rowsOf(const Shared& shared) {
    std::string select = "'" + shared.table + " '";
    const bool keyed =
        !column("SELECT name FROM pragma_table_info('" + shared.table + "') WHERE name = 'deviceKey';").empty();
    select += keyed ? " || " + origin(shared.table, "t.key") : std::string();
    for (const std::string& name : column("SELECT name FROM pragma_table_info('" + shared.table + "');")) {
        if (name == "key" || name == "deviceIdKey" || name == "deviceKey") continue;
        if (std::find(shared.left.begin(), shared.left.end(), name) != shared.left.end()) continue;
        const auto reference = std::find_if(shared.references.begin(), shared.references.end(),
                                            [&](const Reference& r) { return name == r.column; });
        select += " || '|" + name + "=' || " +
                  (reference != shared.references.end() ? referenceSql(*reference) : "quote(t.\"" + name + "\")");
    }
    return column("SELECT " + select + " FROM " + shared.table + " t;");
}

void forgetFigures() {
    BVAppSettings::initCurrency();
    AccountBalanceCache::invalidateAllAccounts();
    BudgetAmountCache::invalidateAll();
    BudgetCalc::clearCache();
    HomeViewCache::clearAll();
}

}  // namespace

Family::Family(std::vector<std::string> devices, int run) : devices_(std::move(devices)) {
    root_ = fnd::Files::documentsDir();
    Utilities::detachDataBase();
    const std::string prefix = fnd::format("family-%d-", run);
    for (const std::string& device : devices_) folders_[device] = fnd::Files::join(root_, prefix + device);
    folders_[kOracle] = fnd::Files::join(root_, prefix + "oracle");
}

Family::~Family() {
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    fnd::Files::setDocumentsDir(root_);
}

void Family::use(const std::string& device) {
    if (current_ == device) return;
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    const std::string& folder = folders_.at(device);
    const bool fresh = !fnd::Files::isDirectory(folder);
    fnd::Files::setDocumentsDir(folder);
    if (fresh) {
        fnd::Value file;
        file["uuid"] = device;
        ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("Device.uuid"), file));
    }
    DbSync::forgetDeviceIDForTests();
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    if (fresh) fnd::RunLoop::main().advance(1.0);
    current_ = device;
    forgetFigures();
    if (fresh) joinGroup();
}

void Family::upload(const std::string& device) {
    use(device);
    std::vector<std::pair<std::string, std::string>> waiting;
    {
        const auto uuids = column("SELECT uuid FROM SyncUpdate ORDER BY key;");
        const auto payloads = column("SELECT payload FROM SyncUpdate ORDER BY key;");
        for (std::size_t i = 0; i < uuids.size(); ++i) waiting.emplace_back(uuids[i], payloads[i]);
    }
    for (const auto& [uuid, payload] : waiting) {
        log_.push_back({device, payload});
        ASSERT_TRUE(SyncOutbox::takeSent(uuid, static_cast<long long>(log_.size())));
    }
}

void Family::download(const std::string& device, std::size_t batch) {
    use(device);
    for (;;) {
        const std::size_t after = static_cast<std::size_t>(number("SELECT lastUpdateSeq FROM SyncInfo;"));
        fnd::ValueList entries;
        for (std::size_t seq = after + 1; seq <= log_.size() && entries.size() < batch; ++seq)
            if (log_[seq - 1].device != device) entries.push_back(entry(static_cast<int>(seq), log_[seq - 1].payload));
        if (entries.empty()) return;
        ASSERT_TRUE(DbSync::applyDownloadedBatch(entries));
        forgetFigures();
    }
}

void Family::sync(const std::string& device) {
    upload(device);
    download(device);
}

void Family::settle() {
    for (int round = 0; round < 4; ++round)
        for (const std::string& device : devices_) sync(device);
}

std::vector<std::string> Family::sharedRows() {
    std::vector<std::string> rows;
    for (const Shared& shared : sharedTables()) {
        auto part = rowsOf(shared);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    auto movements = column(
        "SELECT 'AccountTrans ' || " + origin("Account", "t.accountKey") +
        " || '|' || t.transType || '|' || CASE t.transType WHEN 1 THEN " + origin("Expense", "t.transKey") +
        " WHEN 2 THEN " + origin("Income", "t.transKey") + " WHEN 3 THEN " + origin("Transfer", "t.transKey") +
        " WHEN 4 THEN " + origin("Transfer", "t.transKey") + " ELSE " + origin("Account", "t.transKey") +
        " END || '|' || quote(t.transAmount) || '|' || quote(t.transDate) || '|' || quote(t.checked) FROM AccountTrans "
        "t;");
    rows.insert(rows.end(), movements.begin(), movements.end());
    auto balances = column("SELECT 'Balance ' || " + origin("Account", "a.key") +
                           " || ' ' || printf('%.2f', (SELECT total(transAmount) FROM AccountTrans WHERE accountKey = "
                           "a.key)) FROM Account a;");
    rows.insert(rows.end(), balances.begin(), balances.end());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> Family::oracleRows() {
    download(kOracle);
    return sharedRows();
}

bool Family::everyDeviceIsTheOracle() {
    const std::vector<std::string> expected = oracleRows();
    bool all = true;
    for (const std::string& device : devices_) {
        use(device);
        const std::vector<std::string> rows = sharedRows();
        if (rows == expected) continue;
        all = false;
        std::vector<std::string> extra, missing;
        std::set_difference(rows.begin(), rows.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        std::set_difference(expected.begin(), expected.end(), rows.begin(), rows.end(), std::back_inserter(missing));
        std::string told;
        for (const auto& row : extra) told += "\n  + " + row;
        for (const auto& row : missing) told += "\n  - " + row;
        ADD_FAILURE() << "device " << device << " differs from the relay's order applied:" << told;
    }
    return all;
}

}  // namespace synctest
