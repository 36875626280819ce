#pragma once
// A plain screen in place of one of the app's: it carries a name, counts the full refreshes a home
// screen sends it and keeps whether the side menu opened it. While a CatalogueStandIn lives, the
// catalogue opens `name` as such a screen; afterwards the screen's own factory is back.
//
//   testenv::CatalogueStandIn bills("BillsViewController", [] { return std::make_shared<BillsViewController>(); });
#include <memory>
#include <string>
#include <utility>

#include "Classes/screens/home/ReturnsToMenu.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/ViewController.h"

namespace testenv {

class StandInScreen : public ui::ViewController, public UpdatableScreen, public ReturnsToMenu {
public:
    explicit StandInScreen(std::string screenName) : screenName_(std::move(screenName)) { setTitle(screenName_); }
    const std::string& screenName() const { return screenName_; }
    void updateView() override { ++updateViewCalls_; }
    int updateViewCalls() const { return updateViewCalls_; }
    void setReturnToMenu(bool returnToMenu) override { returnToMenu_ = returnToMenu; }
    bool returnToMenu() const { return returnToMenu_; }

private:
    std::string screenName_;
    int updateViewCalls_ = 0;
    bool returnToMenu_ = false;
};

class CatalogueStandIn {
public:
    CatalogueStandIn(std::string name, ScreenCatalogue::Factory factory)
        : name_(std::move(name)), factory_(std::move(factory)) {
        ScreenCatalogue::add(name_, [name = name_] { return std::make_shared<StandInScreen>(name); });
    }
    ~CatalogueStandIn() { ScreenCatalogue::add(name_, factory_); }
    CatalogueStandIn(const CatalogueStandIn&) = delete;
    CatalogueStandIn& operator=(const CatalogueStandIn&) = delete;

private:
    std::string name_;
    ScreenCatalogue::Factory factory_;
};

}  // namespace testenv
