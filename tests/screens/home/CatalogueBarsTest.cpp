// Every catalogued screen on the tablet, shown as the detail of the tablet frame the way the home
// screen opens one: opened upright or on its side, and after each turn, its bars lie inside its own
// pane and every control on a bar is what a tap at its centre reaches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/screens/home/RootViewHandler_iPad.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/Control.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Window.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {
namespace bars {

// The phone's home screen: the tablet shows its own home screen in the master pane instead.
constexpr const char* kPhoneHome = "HomeViewController9";

bool inside(ui::Rect inner, ui::Rect outer) {
    constexpr double slack = 0.5;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.maxY() <= outer.maxY() + slack;
}

std::string describeRect(ui::Rect r) { return fnd::format("(%.0f, %.0f, %.0f × %.0f)", r.x, r.y, r.width, r.height); }

bool isBar(const ui::View& v) { return v.kind() == ui::ViewKind::Toolbar || v.kind() == ui::ViewKind::NavBar; }

// What the page shows of a view that stops drawing at its own edges.
bool clipsWhatItHolds(const ui::View& v) {
    switch (v.kind()) {
        case ui::ViewKind::Scroll:
        case ui::ViewKind::Table:
        case ui::ViewKind::TextView:
        case ui::ViewKind::Cell:
        case ui::ViewKind::Label:
        case ui::ViewKind::Button:
        case ui::ViewKind::BarItem:
        case ui::ViewKind::Segmented:
            return true;
        default:
            return v.clipsToBounds();
    }
}

// The view a tap at `p` (window coordinates) lands on, as the page finds it: the topmost shown view
// there, nothing outside a view that clips what it holds. `origin` is `v`'s superview's origin.
ui::View* viewAt(ui::View& v, ui::Point p, ui::Point origin) {
    if (v.isHidden() || v.alpha() <= 0) return nullptr;
    const ui::Rect f{origin.x + v.frame().x, origin.y + v.frame().y, v.frame().width, v.frame().height};
    const bool here = f.contains(p);
    if (!here && clipsWhatItHolds(v)) return nullptr;
    for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it)
        if (ui::View* hit = viewAt(**it, p, {f.x, f.y})) return hit;
    return here ? &v : nullptr;
}

void collect(ui::View& v, bool (*wanted)(const ui::View&), std::vector<ui::View*>& out) {
    if (v.isHidden() || v.alpha() <= 0) return;
    if (wanted(v)) out.push_back(&v);
    for (const auto& s : v.subviews()) collect(*s, wanted, out);
}

bool isControl(const ui::View& v) { return dynamic_cast<const ui::Control*>(&v) != nullptr; }

ui::InterfaceOrientation turned(ui::InterfaceOrientation o) {
    return ui::isLandscape(o) ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft;
}

const char* orientationName(ui::InterfaceOrientation o) { return ui::isLandscape(o) ? "on its side" : "upright"; }

}  // namespace bars

class CatalogueBarsTest : public testenv::ScreenFixture {
protected:
    ui::DeviceKind kind() const override { return ui::DeviceKind::Tablet; }

    void SetUp() override {
        ScreenFixture::SetUp();
        frame_.view();
        show(frame_.getRootViewController());
        d.drain();
    }

    // `name` as the detail beside the home screen, in a navigation controller of its own.
    std::shared_ptr<ui::NavigationController> openAsDetail(const std::string& name) {
        auto nav = std::make_shared<ui::NavigationController>();
        nav->pushViewController(ScreenCatalogue::open(name), true);
        frame_.splitViewController2()->setViewControllers({frame_.leftNavigationController(), nav});
        d.drain();
        d.layout();
        return nav;
    }

    // Each bar of the pane lying outside it, and each control on a bar that a tap at its centre
    // does not reach, as "name, when: what".
    std::vector<std::string> barFaults(const std::string& when, ui::NavigationController& pane) {
        std::vector<std::string> faults;
        auto& root = *window().rootViewController()->view();
        const ui::Rect paneRect = pane.view()->convertRectToAncestor(pane.view()->bounds(), &window());
        std::vector<ui::View*> shownBars;
        bars::collect(*pane.view(), bars::isBar, shownBars);
        for (ui::View* bar : shownBars) {
            const ui::Rect barRect = bar->convertRectToAncestor(bar->bounds(), &window());
            if (!bars::inside(barRect, paneRect))
                faults.push_back(fnd::format("%@: %@ %@ lies outside its pane %@", when, ui::viewKindName(bar->kind()),
                                             bars::describeRect(barRect), bars::describeRect(paneRect)));
            std::vector<ui::View*> controls;
            for (const auto& s : bar->subviews()) bars::collect(*s, bars::isControl, controls);
            for (ui::View* control : controls) {
                const ui::Rect r = control->convertRectToAncestor(control->bounds(), &window());
                if (r.width <= 0 || r.height <= 0) continue;
                ui::View* hit = bars::viewAt(root, {r.x + r.width / 2, r.y + r.height / 2}, {0, 0});
                if (!bars::inside(r, paneRect) || !hit || !(hit == control || hit->isDescendantOf(*control)))
                    faults.push_back(fnd::format("%@: \"%@\" on the %@ at %@ is not reached there (%@)", when,
                                                 testenv::viewName(*control), ui::viewKindName(bar->kind()),
                                                 bars::describeRect(r),
                                                 hit ? testenv::viewName(*hit) : std::string("nothing")));
            }
        }
        return faults;
    }

    RootViewHandler_iPad frame_;
};

}  // namespace

TEST_F(CatalogueBarsTest, EveryScreensBarsLieInItsPaneAndTheirButtonsAreReachedInBothOrientations) {
    std::string faults;
    for (const auto start : {ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeLeft}) {
        for (const auto& name : ScreenCatalogue::names()) {
            if (name == bars::kPhoneHome) continue;
            ui::Device::setOrientation(start);
            auto pane = openAsDetail(name);
            const auto check = [&](const std::string& when) {
                d.layout();
                for (const auto& f : barFaults(name + ", " + when, *pane)) faults += f + "\n";
            };
            check(fnd::format("opened %@", bars::orientationName(start)));
            ui::Device::setOrientation(bars::turned(start));
            check(fnd::format("turned %@", bars::orientationName(bars::turned(start))));
            ui::Device::setOrientation(start);
            check(fnd::format("turned back %@", bars::orientationName(start)));
        }
    }
    EXPECT_TRUE(faults.empty()) << faults;
}
