#include "Classes/home/ScreenCatalogue.h"

#include <algorithm>
#include <utility>

#include "Classes/entry/AccountViewController.h"
#include "Classes/entry/ChildScreenDemo.h"
#include "Classes/entry/DatePickerViewController.h"
#include "Classes/entry/GetName.h"
#include "Classes/entry/SelectViewController.h"
#include "Classes/entry/SplitOptions.h"
#include "Classes/exchange/AccountImport.h"
#include "Classes/exchange/BackupRestoreViewController.h"
#include "Classes/exchange/FITranReview.h"
#include "Classes/exchange/FITransListVC.h"
#include "Classes/exchange/IconUploadViewController.h"
#include "Classes/exchange/ImportOptions.h"
#include "Classes/exchange/WiFiOFXUploadVC.h"
#include "Classes/home/AboutViewController.h"
#include "Classes/home/Help2VC.h"
#include "Classes/home/HelpViewController.h"
#include "Classes/home/HomeViewController3.h"
#include "Classes/home/HomeViewController9.h"
#include "Classes/home/MenuViewController.h"
#include "Classes/home/PasswordViewController.h"
#include "Classes/home/PlaceholderViewController.h"
#include "Classes/home/PwVC.h"
#include "Classes/home/SettingsViewController2.h"
#include "Classes/home/SupportViewController.h"
#include "Platform/foundation/Log.h"

namespace {

template <typename T>
ScreenCatalogue::Factory make() {
    return [] { return std::make_shared<T>(); };
}

using Entries = std::vector<std::pair<std::string, ScreenCatalogue::Factory>>;

// A new screen goes here: its name and its factory (none yet: a placeholder stands in).
Entries& entries() {
    static Entries all{
        // The frames.
        {"HomeViewController9", make<HomeViewController9>()},
        {"HomeViewController3", make<HomeViewController3>()},
        {"MenuViewController", make<MenuViewController>()},
        {"PwVC", make<PwVC>()},
        // The tablet frame's detail screens.
        {"ExpenseViewController", nullptr},
        {"BillsViewController", nullptr},
        {"OneTimeIncomeViewController", nullptr},
        {"CategoryEditController", nullptr},
        {"CategoryEditControllerMonthly", nullptr},
        {"AccountViewController2", nullptr},
        {"PayeeViewController2", nullptr},
        {"FrontViewController", nullptr},
        {"SearchExpenceViewController", nullptr},
        // The shared child screens of the entry screens, and a screen that tries them.
        {"SelectViewController", make<SelectViewController>()},
        {"GetName", make<GetName>()},
        {"SplitOptions", make<SplitOptions>()},
        {"DatePickerViewController", make<DatePickerViewController>()},
        {"AccountViewController", make<AccountViewController>()},
        {"AccountAddViewController", nullptr},
        {"ChildScreenDemo", make<ChildScreenDemo>()},
        // Settings, help and support, and the screens they open.
        {"SettingsViewController2", make<SettingsViewController2>()},
        {"PasswordViewController", make<PasswordViewController>()},
        {"Help2VC", make<Help2VC>()},
        {"HelpViewController", make<HelpViewController>()},
        {"AboutViewController", make<AboutViewController>()},
        {"SupportViewController", make<SupportViewController>()},
        {"CurrencyCodePickerViewControllerMaster", nullptr},
        {"JoinGroupViewController", nullptr},
        {"LeaveGroupViewController", nullptr},
        {"EmailBackupViewController", nullptr},
        {"DBBackupRestoreVC", nullptr},
        // Data exchange.
        {"BackupRestoreViewController", make<BackupRestoreViewController>()},
        {"IconUploadViewController", make<IconUploadViewController>()},
        {"AccountImport", make<AccountImport>()},
        {"WiFiOFXUploadVC", make<WiFiOFXUploadVC>()},
        {"ImportOptions", make<ImportOptions>()},
        {"FITransListVC", make<FITransListVC>()},
        {"FITranReview", make<FITranReview>()},
        {"CategoryViewController", nullptr},
        {"AddInstitutionVC", nullptr},
    };
    return all;
}

Entries::iterator find(const std::string& name) {
    return std::find_if(entries().begin(), entries().end(), [&](const auto& e) { return e.first == name; });
}

}  // namespace

std::vector<std::string> ScreenCatalogue::names() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : entries()) out.push_back(name);
    return out;
}

bool ScreenCatalogue::contains(const std::string& name) { return find(name) != entries().end(); }

bool ScreenCatalogue::isBuilt(const std::string& name) {
    auto it = find(name);
    return it != entries().end() && it->second;
}

std::shared_ptr<ui::ViewController> ScreenCatalogue::open(const std::string& name) {
    auto it = find(name);
    if (it == entries().end()) {
        fnd::logf("No screen named %@ in the catalogue", name);
        return nullptr;
    }
    if (!it->second) return std::make_shared<PlaceholderViewController>(name);
    return it->second();
}

void ScreenCatalogue::add(const std::string& name, Factory factory) {
    if (auto it = find(name); it != entries().end())
        it->second = std::move(factory);
    else
        entries().emplace_back(name, std::move(factory));
}

void ScreenCatalogue::remove(const std::string& name) {
    if (auto it = find(name); it != entries().end()) entries().erase(it);
}
