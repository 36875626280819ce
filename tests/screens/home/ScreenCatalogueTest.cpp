#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/InputGate.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TextInput.h"
#include "Platform/ui/Window.h"
#include "Platform/web/ScreenSnapshot.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

class ScreenCatalogueTest : public testenv::ScreenFixture {
protected:
    // Opens each catalogued screen in a navigation controller as the window's root, lays it out and
    // draws it; answers "name: what went wrong" for each screen that failed.
    std::vector<std::string> openEveryCataloguedScreen() {
        std::vector<std::string> failures;
        for (const auto& name : ScreenCatalogue::names()) {
            try {
                auto screen = ScreenCatalogue::open(name);
                if (!screen) throw std::runtime_error("opens no screen");
                show(ui::NavigationController::withRoot(screen));
                d.layout();
                if (web::ScreenSnapshot().render().full.find("\"kind\"") == std::string::npos)
                    throw std::runtime_error("draws nothing");
                show(nullptr);
            } catch (const std::exception& e) {
                failures.push_back(name + ": " + e.what());
                show(nullptr);
            }
        }
        return failures;
    }
};

// The fields of the shown screen that typing reaches now, each by its outlet name (else its
// accessibility label, else "search bar" or its kind).
void collectTypedFields(ui::View& view, std::set<std::string>& out) {
    if (ui::textInputOf(view) && !ui::inputRefusal(view, ui::InputKind::Typing)) {
        const bool searchBar = dynamic_cast<ui::SearchBar*>(&view);
        out.insert(!view.outletName().empty()           ? view.outletName()
                   : !view.accessibilityLabel().empty() ? view.accessibilityLabel()
                   : searchBar                          ? "search bar"
                                                        : ui::viewKindName(view.kind()));
        if (searchBar) return;
    }
    for (const auto& sub : view.subviews()) collectTypedFields(*sub, out);
}

// A screen whose layout misspells its outlet.
class Probe : public ui::ViewController {
public:
    Probe() : ViewController(ui::Layout::forDevice("CatalogueProbe")) { outlet("amount", amount_); }

private:
    std::shared_ptr<ui::Label> amount_;
};

}  // namespace

TEST_P(ScreenCatalogueTest, EveryCataloguedScreenOpensWithStrictLayouts) {
    ASSERT_FALSE(ScreenCatalogue::names().empty());
    EXPECT_EQ(openEveryCataloguedScreen(), std::vector<std::string>{});
}

// Fields filled by a picker, the amount pad or a choice (dates, accounts, payees, categories,
// currencies, cycles, amounts) take no typing on any screen: only these do, as each screen's own
// description lets a person type into them.
TEST_P(ScreenCatalogueTest, TypingReachesOnlyTheFieldsPeopleTypeInto) {
    const std::map<std::string, std::set<std::string>> typed{
        {"AccountAddViewController", {"name", "accountType"}},
        {"AddInstitutionVC", {"username", "password"}},
        {"AddOneTimeIncomeViewController", {"name", "notes"}},
        {"AddRecurringTransferViewController", {"name"}},
        {"AdditionalBillOptions", {"notes"}},
        {"CreateGroupViewController", {"groupName", "password", "confirmPassword", "email", "deviceName"}},
        {"EmailBackupViewController", {"emailAddress"}},
        {"ExpenseAddViewController", {"notes"}},
        {"GetName", {"textField"}},
        {"ImportOptions", {"Match Length"}},
        {"InstitutionSelectVC", {"Search institutions"}},
        {"JoinGroupViewController", {"groupName", "password", "deviceName"}},
        {"SearchExpenceViewController", {"searchBar"}},
        {"SettingsViewController2", {"Month Start Date (1-28)"}},
        {"SupportViewController", {"emailAddress", "notes"}},
        {"TransferViewController", {"notes"}},
    };
    std::map<std::string, std::set<std::string>> found;
    for (const auto& name : ScreenCatalogue::names()) {
        auto screen = ScreenCatalogue::open(name);
        ASSERT_TRUE(screen) << name;
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        std::set<std::string> fields;
        collectTypedFields(window(), fields);
        if (!fields.empty()) found[name] = fields;
        show(nullptr);
    }
    EXPECT_EQ(found, typed);
}

TEST_P(ScreenCatalogueTest, ALayoutWithAMisspeltOutletFailsTheCatalogueCheck) {
    ui::Layout::registerBuilder("CatalogueProbe", [](ui::ViewController& owner) {
        return ui::Layout::build(*fnd::Value::fromJson(R"({"class": "View", "subviews": [
            {"class": "Label", "outlet": "amuont", "frame": [10, 10, 100, 20]}]})"),
                                 &owner);
    });
    ScreenCatalogue::add("CatalogueProbe", [] { return std::make_shared<Probe>(); });
    const auto failures = openEveryCataloguedScreen();
    ScreenCatalogue::remove("CatalogueProbe");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("CatalogueProbe: Layout CatalogueProbe: Label \"amuont\"", 0), 0u) << failures[0];
}

TEST_P(ScreenCatalogueTest, EachNameOpensTheScreenOfItsClassAndNoOtherNameOpensAnything) {
    for (const auto& name : ScreenCatalogue::names())
        EXPECT_EQ(testenv::screenName(ScreenCatalogue::open(name).get()), name);
    EXPECT_FALSE(ScreenCatalogue::contains("NoSuchScreen"));
    EXPECT_EQ(ScreenCatalogue::open("NoSuchScreen"), nullptr);
    // An empty factory neither replaces an entry nor adds one.
    ScreenCatalogue::add("HomeViewController9", nullptr);
    EXPECT_TRUE(ScreenCatalogue::open<HomeViewController9>("HomeViewController9"));
    ScreenCatalogue::add("CatalogueProbe", nullptr);
    EXPECT_FALSE(ScreenCatalogue::contains("CatalogueProbe"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ScreenCatalogueTest, testenv::everyDeviceKind(), testenv::deviceKindName);
