// The amount pad, the category picker and the payee list served to the browser for the browser
// tests: a small screen on a fresh ledger in DIR (home currency USD, a euro rate of 1.1) whose
// buttons open the category picker and the payee list (pushed) and whose amount field opens the
// pad the way the entry forms do, showing the pad's answer.
//
//   brivane_entry_demo --documents DIR [--device KIND] [--port N]
#include <iostream>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"

namespace {

// Tries out the entry screens from three buttons and writes what they answer into one label. The
// pad and the category picker report back through the two delegate interfaces, and each callback
// also takes its screen away again. The last currency and amounts are kept between openings, so
// the pad starts from its previous answer. Before any of this is shown, the program reads its
// arguments, connects the ledger and sets the currencies.
class EntryDemo : public ui::ViewController,
                  public AmountInputControllerDelegate,
                  public CategorySelectControllerDelegate {
public:
    void viewDidLoad() override {
        setTitle("Entry demo");
        view()->setBackgroundColor(ui::Color::white(0.94));
        // This button alone is kept, since openPad needs it as the control the pad is opened from;
        // the view holds the other two.
        amountButton_ = button("Amount", 20, [this] { openPad(); });
        button("Categories", 80, [this] { push("CategoryViewController"); });
        button("Payees", 140, [this] { push("PayeeViewController2"); });
        answer_ = std::make_shared<ui::Label>(ui::Rect{20, 200, 280, 21});
        answer_->setOutletName("answer");
        view()->addSubview(answer_);
    }
    // Stores the answer for the next opening, then shows it: "EUR", "10" and "11" give "EUR 10 =
    // USD 11". The USD in the text is fixed and must match the nativeCurrency set in openPad. The
    // pad is closed last, after its strings have been used.
    void aiControllerDone(AmountInputController&, const std::string& currency, const std::string& currencyAmount,
                          const std::string& nativeAmount) override {
        currency_ = currency;
        amount_ = currencyAmount;
        native_ = nativeAmount;
        answer_->setText(fnd::format("%@ %@ = USD %@", currency, currencyAmount, nativeAmount));
        children_.close();
    }
    // Pops back to this screen by name of the target, not by one step, so it also works when the
    // picker has pushed further screens. The two keys are not needed for the label.
    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory, int,
                                                  int) override {
        answer_->setText(category + " / " + subCategory);
        navigationController()->popToViewController(*this, true);
    }

private:
    // Builds a button 280 wide at the given height and adds it to the view. The action takes no
    // argument, so it is wrapped in a handler that drops the control; the handler owns the action
    // from then on.
    std::shared_ptr<ui::Button> button(const std::string& title, double y, std::function<void()> action) {
        auto b = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{20, y, 280, 44});
        b->setTitle(title);
        b->addTarget([action = std::move(action)](ui::Control&) { action(); });
        view()->addSubview(b);
        return b;
    }
    void push(const std::string& name) {
        auto screen = ScreenCatalogue::open(name);
        // Only the category picker reports to this screen; for the payee list the cast gives null
        // and no delegate is set.
        if (auto categories = std::dynamic_pointer_cast<CategoryViewController>(screen)) categories->delegate = this;
        navigationController()->pushViewController(screen, true);
    }
    // On the first opening both amounts are empty and the currency is USD; later ones carry the
    // last answer. All fields and the delegate are set before the pad is opened.
    void openPad() {
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        pad->screentitle = "Amount";
        pad->currencyButtonEnabled = true;
        pad->nativeCurrency = "USD";
        pad->amount = native_;
        pad->currency = currency_;
        pad->currencyAmount = amount_;
        pad->delegate = this;
        children_.open(pad, *amountButton_);
    }
    std::string currency_ = "USD", amount_, native_;
    std::shared_ptr<ui::Button> amountButton_;
    std::shared_ptr<ui::Label> answer_;
    ChildScreenHost children_{*this};
};

}  // namespace

int main(int argc, char** argv) {
    unsigned short port = 0;
    std::string documents;
    ui::DeviceKind device = ui::DeviceKind::Tablet;
    // Arguments are read in pairs of name and value. A lone "--documents" is never read, so the
    // folder stays empty and the check after the loop ends the program.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--documents") {
            documents = value;
        } else if (arg == "--port") {
            port = static_cast<unsigned short>(std::stoi(value));
        } else if (arg == "--device" && ui::Device::kindFromName(value)) {
            // The condition has already found a kind for this name; an unknown one falls through
            // to the usage message.
            device = *ui::Device::kindFromName(value);
        } else {
            std::cerr << "usage: brivane_entry_demo --documents DIR [--device KIND] [--port N]\n";
            return 2;
        }
    }
    if (documents.empty()) {
        std::cerr << "brivane_entry_demo: --documents DIR is needed\n";
        return 2;
    }
    // The folder is set ahead of everything below that uses the ledger.
    fnd::Files::setDocumentsDir(documents);
    fnd::SqliteClock::install();
    LedgerWiring::connect();
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Device::setKind(device);
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();

    Utilities::runSql("UPDATE Settings SET currency = 'USD', locale = 'en_US', showAmountInNumbers = 'N';", "demo");
    BVAppSettings::initCurrency();
    // Deleting before inserting leaves one EUR row with the rate 1.1, whether or not the ledger
    // already had one.
    Utilities::runSql("DELETE FROM Currency WHERE code = 'EUR';", "demo");
    Utilities::runSql(
        "INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', "
        "'1.1');",
        "demo");

    auto& application = ui::Application::shared();
    application.setDisplayName("Brivane");
    application.launch();
    application.window().setRootViewController(ui::NavigationController::withRoot(std::make_shared<EntryDemo>()));
    application.window().makeKeyAndVisible();
    // Holds the program here until it is stopped; the status is 1 if the server did not start, and
    // the database is detached in both cases.
    const int status = demo::serveUntilStopped(port);
    Utilities::detachDataBase();
    return status;
}
