#pragma once
// The bar at the top of a navigation controller: back button, left items, title (or title view)
// and right items of the top screen, kept as buttons and labels so they can be found and tapped.
#include <map>
#include <optional>

#include "Platform/ui/Appearance.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

namespace ui {

class NavigationController;

class NavigationBar : public View {
public:
    explicit NavigationBar(NavigationController& owner);
    ViewKind kind() const override { return ViewKind::NavBar; }

    // The bar's own background colour; none (the default) draws the bar appearance's background, or
    // the platform's light grey.
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c);
    // What the bar draws at rest and scrolled to the edge (from Appearance when the bar is made).
    const std::optional<NavigationBarAppearance>& standardAppearance() const { return standard_; }
    void setStandardAppearance(std::optional<NavigationBarAppearance> a);
    const std::optional<NavigationBarAppearance>& scrollEdgeAppearance() const { return scrollEdge_; }
    void setScrollEdgeAppearance(std::optional<NavigationBarAppearance> a) { scrollEdge_ = std::move(a); }
    Color titleColor() const { return titleColor_; }
    void setTitleColor(Color c);
    Font titleFont() const { return titleFont_; }
    void setTitleFont(Font f);

    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    // Without the hairline under the bar (a flat bar).
    bool isShadowHidden() const { return shadowHidden_; }
    void setShadowHidden(bool on);
    const Image& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(Image i);

    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;
    std::shared_ptr<Button> backButton() const { return back_; }
    std::shared_ptr<Label> titleLabel() const { return title_; }

private:
    friend class Toolbar;
    NavigationController& owner_;
    std::shared_ptr<Button> back_;
    std::shared_ptr<Label> title_;
    void drawBackground();

    std::optional<Color> barTint_;
    std::optional<NavigationBarAppearance> standard_, scrollEdge_;
    Color titleColor_ = Color::black();
    Font titleFont_ = Font::boldSystem(17);
    bool translucent_ = true;
    bool shadowHidden_ = false;
    Image backgroundImage_;
    std::map<const BarButtonItem*, std::shared_ptr<View>> itemViews_;
};

// The view that stands for a bar button item: its custom view, or a button that presses it.
std::shared_ptr<View> viewForBarItem(const BarButtonItemPtr& item,
                                     std::map<const BarButtonItem*, std::shared_ptr<View>>& cache);
// The view drawn for `item` inside `root`, or nullptr.
View* findBarItemView(View& root, const BarButtonItem& item);
// Where `item` is drawn in the laid-out window (for anchoring popovers and sheets), or nullopt.
std::optional<Rect> barItemFrameInWindow(const BarButtonItem& item);
// The navigation bar or toolbar that draws `item`, in window coordinates, or nullopt.
std::optional<Rect> barFrameInWindow(const BarButtonItem& item);
// The room a bar button item takes: its own width, its custom view's size, or its title's width.
double barItemWidth(const BarButtonItem& item);
// Lays out `items` from x, left to right (or right to left when `fromRight`); answers the far edge.
double placeBarItems(View& bar, const std::vector<BarButtonItemPtr>& items, double x, bool fromRight,
                     std::map<const BarButtonItem*, std::shared_ptr<View>>& cache, std::vector<View*>& placed);

}  // namespace ui
