/*
 * Builds the split view once and then swaps its right side: each detail code gets a new screen in
 * a new navigation controller, while the home screen on the left stays. view must run first, since
 * until then setSecondVCinSVC answers nullptr and the calls meant for the home screen do nothing.
 */
#include "Classes/screens/home/RootViewHandler_iPad.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/ScreenCatalogue.h"

std::shared_ptr<ui::View> RootViewHandler_iPad::view() {
    if (!splitViewController2_) {
        splitViewController2_ = std::make_shared<ui::SplitViewController>();
        splitViewController2_->setShowsMasterInPortrait(true);
        hVC3_ = ScreenCatalogue::open<HomeViewController3>("HomeViewController3");
        hVC3_->setRootViewHandler(this);
        hVC3_->setContentSizeForViewInPopover({320, 372});
        leftNavigationController_ = std::make_shared<ui::NavigationController>();
        leftNavigationController_->pushViewController(hVC3_, true);
        // Comes last, because setSecondVCinSVC needs the split view and puts
        // leftNavigationController_ into it beside the first detail, code 0.
        hVC3_->setCurViewController(setSecondVCinSVC(0));
    }
    return splitViewController2_->view();
}

// The screens that the tablet home screen opens as detail, by code.
std::shared_ptr<ui::ViewController> RootViewHandler_iPad::makeDetailScreen(int code) {
    switch (code) {
        case 0:
            return ScreenCatalogue::open("ExpenseViewController");
        case 1:
            return ScreenCatalogue::open("BillsViewController");
        case 2:
            return ScreenCatalogue::open("OneTimeIncomeViewController");
        case 3: {
            // Only an exact "Y" chooses the monthly screen; another answer opens
            // CategoryEditController. The setting is read on each opening, so a change shows the
            // next time code 3 is sent.
            const bool monthly = Utilities::getSingleValueFromSql("SELECT showMonthlyBudgetView FROM Settings;",
                                                                  "Couldn't get showMonthlyView") == "Y";
            return ScreenCatalogue::open(monthly ? "CategoryEditControllerMonthly" : "CategoryEditController");
        }
        case 4:
            return ScreenCatalogue::open("AccountViewController2");
        case 5:
            return ScreenCatalogue::open("PayeeViewController2");
        case 6:
            return ScreenCatalogue::open("FrontViewController");
        case 7:
            return ScreenCatalogue::open("SearchExpenceViewController");
        default:
            return nullptr;  // no caller sends another code
    }
}

std::shared_ptr<ui::ViewController> RootViewHandler_iPad::setSecondVCinSVC(int code) {
    if (!splitViewController2_) return nullptr;
    // Made before the old detail is let go, so a code outside 0 to 7 leaves the current screen in
    // place.
    auto detail = makeDetailScreen(code);
    if (!detail) return nullptr;
    rightNavigationController_.reset();
    detailController_.reset();
    rightNavigationController_ = std::make_shared<ui::NavigationController>();
    rightNavigationController_->setDelegate(this);
    detailController_ = detail;
    rightNavigationController_->pushViewController(detailController_, true);
    // Both sides are handed over together, so the unchanged left controller has to be passed again
    // beside the new right one.
    splitViewController2_->setViewControllers({leftNavigationController_, rightNavigationController_});
    return detailController_;
}

void RootViewHandler_iPad::updateSection(int section) {
    if (hVC3_) hVC3_->updateSection(section);
}

void RootViewHandler_iPad::squishPopup() {
    if (hVC3_) hVC3_->squishPopup();
}

void RootViewHandler_iPad::popOutofSecureArea() {
    if (rightNavigationController_) rightNavigationController_->popToRootViewController(false);
}

std::shared_ptr<ui::ViewController> RootViewHandler_iPad::getRootViewController() { return splitViewController2_; }
