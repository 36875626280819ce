#pragma once
// The tablet frame: a split view with the tablet home screen as master and one detail screen at a
// time, each in its own navigation controller.
#include "Classes/screens/home/RootViewHandler_Common.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SplitViewController.h"

class HomeViewController3;

class RootViewHandler_iPad : public RootViewHandler_Common, public ui::NavigationControllerDelegate {
public:
    std::shared_ptr<ui::View> view() override;
    std::shared_ptr<ui::ViewController> setSecondVCinSVC(int code) override;
    void updateSection(int section) override;
    void squishPopup() override;
    void popOutofSecureArea() override;
    std::shared_ptr<ui::ViewController> getRootViewController() override;

    // The lock view reference the application delegate clears when the lock is off.
    const std::shared_ptr<ui::View>& passwordCheckView() const { return passwordCheckView_; }
    void setPasswordCheckView(std::shared_ptr<ui::View> view) { passwordCheckView_ = std::move(view); }

    const std::shared_ptr<HomeViewController3>& hVC3() const { return hVC3_; }
    const std::shared_ptr<ui::SplitViewController>& splitViewController2() const { return splitViewController2_; }
    const std::shared_ptr<ui::NavigationController>& leftNavigationController() const {
        return leftNavigationController_;
    }
    const std::shared_ptr<ui::NavigationController>& rightNavigationController() const {
        return rightNavigationController_;
    }
    const std::shared_ptr<ui::ViewController>& detailController() const { return detailController_; }

private:
    static std::shared_ptr<ui::ViewController> makeDetailScreen(int code);

    std::shared_ptr<ui::SplitViewController> splitViewController2_;
    std::shared_ptr<ui::NavigationController> leftNavigationController_;
    std::shared_ptr<HomeViewController3> hVC3_;
    std::shared_ptr<ui::NavigationController> rightNavigationController_;
    std::shared_ptr<ui::ViewController> detailController_;
    std::shared_ptr<ui::View> passwordCheckView_;
};
