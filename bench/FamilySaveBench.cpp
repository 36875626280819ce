// One expense saved as a person saves it, seconds apart, on a device in a Family Sync group beside
// the same save on a device outside one, in the same run: through the write class as the expense
// form calls it, and through the Add Expense screen's Save on the phone, the larger phone and the
// tablet (the screen model laid out, nothing drawn to a page). In the group the relay runs on
// loopback (brivane-sync, served by this process's other threads) with a second member, and after
// each save the device's upload goes up and the person pauses (the clock moves on five seconds).
//
// The figure is the save's wall time, from the call (or the tap) until the run loop is idle again,
// which is what the person waits for; "median ms" its median, "cpu ms" the main thread's processor
// time of it, "after cpu ms" that of what follows before the next save (the upload, its reply, the
// pause). "x lone" is the median wall time over that of the lone save of the same path and device
// kind, "x bare" over that of the bare limit: the same expense row and its movement inserted and
// committed through two prepared statements on a plain connection to a copy of the ledger
// (BareLedger.h). The disk's sync is most of a lone save and varies with what else the machine
// writes: compare figures of one run.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "BareLedger.h"
#include "BareRatio.h"
#include "BenchDocuments.h"
#include "BenchFamily.h"
#include "BenchRelay.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double wallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

long long number(const std::string& sql) { return std::stoll(Utilities::getSingleValueFromSql(sql, "bench")); }

// One device per process: an account to pay from and a subcategory; outside a group until the
// first save in a family, then in a group of two whose other member only joined.
struct Device {
    BenchDocuments documents;
    std::unique_ptr<BenchRelay> relay;
    int account = 0, catKey = 0, subCatKey = 0, saved = 0;
    std::string currency;

    Device() {
        currency = BVAppSettings::getNativeCurrency();
        account = AccountSync::addAccount("Bank", "Bank", "", currency, 1000, "2026-01-01", true);
        subCatKey = static_cast<int>(number("SELECT min(key) FROM SubCategory;"));
        catKey = static_cast<int>(number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey)));
    }

    void joinAFamily() {
        if (relay) return;
        relay = std::make_unique<BenchRelay>();
        bench::joinAFamily(*relay);
    }

    // What the expense form does on Save.
    void saveOne() {
        ++saved;
        const double amount = 1 + (saved % 997) / 4.0;
        ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-13", catKey, subCatKey, amount, 1,
                                      "Save " + std::to_string(saved), account, 0, currency,
                                      fnd::format("%.2f", amount), 0, true);
        DbSync::fireUpdates();
        fnd::RunLoop::main().runUntilIdle();
    }

    // After a save in a family its change goes up; then the person pauses before the next.
    void settle() const {
        if (relay && !bench::pump([] { return bench::waitingChanges() == 0; })) std::abort();
        bench::pause();
    }
};

Device& deviceOnce() {
    static Device device;
    return device;
}

// The Add Expense screen on a device kind, opened over a screen of its own as a list opens it.
class App {
public:
    explicit App(ui::DeviceKind kind) {
        ui::Application::shared().reset();
        ui::Device::setKind(kind);
        nav_ = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        ui::Application::shared().window().setRootViewController(nav_);
        ui::Application::shared().window().makeKeyAndVisible();
        d.drain();
    }
    ~App() {
        ui::Application::shared().reset();
        ui::Device::reset();
    }
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens Add Expense and fills it in as a person does.
    void fillInAnExpense(int n) {
        auto form = ScreenCatalogue::open<ExpenseAddViewController>("ExpenseAddViewController");
        if (!form) std::abort();
        nav_->pushViewController(form, false);
        d.layout();
        form->categorySelectControllerSelectedCategory(category, subCategory, 0, 0);
        const std::string amount = fnd::format("%d.25", 1 + n % 97);
        AmountInputController pad;
        form->aiControllerDone(pad, currency, amount, amount);
        d.drain();
    }
    // Save, until the run loop is idle and the screen laid out again.
    void save() {
        if (!d.tap("Save")) std::abort();
        d.drain();
        d.layout();
        if (nav_->viewControllers().size() != 1) std::abort();
    }

    std::string category, subCategory, currency;
    ui::Driver d;

private:
    std::shared_ptr<ui::NavigationController> nav_;
};

// Each iteration: `save` timed (wall and processor), then `after` (processor).
void timeSaves(benchmark::State& state, const std::string& reference, bool isReference,
               const std::function<void()>& save, const std::function<void()>& after) {
    double cpu = 0, afterCpu = 0;
    std::vector<double> walls;
    for (auto _ : state) {
        const double wall0 = wallSeconds(), cpu0 = bench::cpuSeconds();
        save();
        const double wall = wallSeconds() - wall0;
        cpu += bench::cpuSeconds() - cpu0;
        state.SetIterationTime(wall);
        walls.push_back(wall);
        const double cpu1 = bench::cpuSeconds();
        after();
        afterCpu += bench::cpuSeconds() - cpu1;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu ms"] = 1000 * cpu / n;
    state.counters["after cpu ms"] = 1000 * afterCpu / n;
    state.counters["median ms"] = 1000 * bench::median(walls);
    if (reference != "bare")
        if (const double bare = bench::median(bench::bareRuns("lone bare")); bare > 0)
            state.counters["x bare"] = bench::median(walls) / bare;
    auto& kept = bench::bareRuns("lone " + reference);
    if (isReference) {
        kept.push_back(bench::median(walls));
    } else if (const double lone = bench::median(kept); lone > 0) {
        state.counters["x lone"] = bench::median(walls) / lone;
    }
}

void BM_BareSaveOfOneExpense(benchmark::State& state) {
    Device& device = deviceOnce();
    const bench::BareLedger& bare = bench::bareLedger();
    fnd::SqlStatement expense(
        bare.handle(),
        "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
        "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, deviceKey, timeStamp, currency, "
        "currencyAmount, recurringKey) VALUES ('2026-12-13', ?, ?, 12.5, 1, 'Bare', 'Y', -1, 'N', ?, 0, 0, 1, ?, "
        "'2026-12-13 12:00:00', ?, '12.50', 0);");
    fnd::SqlStatement movement(bare.handle(),
                               "INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                               "transDate) VALUES(?, '2026-12-13 12:00:00', 1, ?, 12.5, '2026-12-13');");
    int n = 0;
    timeSaves(
        state, "bare", true,
        [&] {
            bare.run("BEGIN TRANSACTION;");
            expense.bind(1, device.catKey);
            expense.bind(2, device.subCatKey);
            expense.bind(3, device.account);
            expense.bind(4, ++n);
            expense.bind(5, device.currency);
            expense.execute();
            expense.reset();
            movement.bind(1, device.account);
            movement.bind(2, static_cast<int>(sqlite3_last_insert_rowid(bare.handle())));
            movement.execute();
            movement.reset();
            bare.run("COMMIT TRANSACTION;");
        },
        [] {});
}

void BM_LoneSave(benchmark::State& state) {
    Device& device = deviceOnce();
    timeSaves(
        state, "write", true, [&] { device.saveOne(); }, [&] { device.settle(); });
}

void BM_FamilySave(benchmark::State& state) {
    Device& device = deviceOnce();
    device.joinAFamily();
    timeSaves(
        state, "write", false, [&] { device.saveOne(); }, [&] { device.settle(); });
}

const ui::DeviceKind kKinds[] = {ui::DeviceKind::Phone, ui::DeviceKind::LargePhone, ui::DeviceKind::Tablet};
const char* const kKindNames[] = {"phone", "large phone", "tablet"};

void saveOnAddExpense(benchmark::State& state, bool inAFamily) {
    Device& device = deviceOnce();
    if (inAFamily) device.joinAFamily();
    const auto slot = static_cast<std::size_t>(state.range(0));
    App app(kKinds[slot]);
    app.currency = device.currency;
    app.category = Utilities::getSingleValueFromSql(
        fnd::format("SELECT name FROM Category WHERE key = %d;", device.catKey), "bench");
    app.subCategory = Utilities::getSingleValueFromSql(
        fnd::format("SELECT name FROM SubCategory WHERE key = %d;", device.subCatKey), "bench");
    int n = 0;
    app.fillInAnExpense(++n);
    timeSaves(
        state, std::string("screen ") + kKindNames[slot], !inAFamily, [&] { app.save(); },
        [&] {
            device.settle();
            app.fillInAnExpense(++n);
        });
    state.SetLabel(kKindNames[slot]);
}

void BM_LoneSaveOnAddExpense(benchmark::State& state) { saveOnAddExpense(state, false); }
void BM_FamilySaveOnAddExpense(benchmark::State& state) { saveOnAddExpense(state, true); }

BENCHMARK(BM_BareSaveOfOneExpense)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoneSave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoneSaveOnAddExpense)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FamilySave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FamilySaveOnAddExpense)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
