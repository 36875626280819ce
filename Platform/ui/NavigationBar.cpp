/*
 * Turns the top screen's navigation item into laid-out views each time the bar is laid out. Right
 * items are placed first, then the back button and left items, and the title or title view gets
 * the room between. Views for items come from a cache keyed by item address, so a button survives
 * from pass to pass while its item stays shown; a final sweep removes views that the pass did not
 * place and then prunes the cache. The free functions take the bar and cache as arguments, and the
 * lookups search the window's view tree.
 */
#include "Platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextMeasure.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {

// A button standing for a bar button item; pressing it presses the item.
class BarItemButton : public Button {
public:
    // The item is held weakly, so a button still in a cache does not keep its item alive; a press
    // after the item is gone does nothing.
    explicit BarItemButton(const BarButtonItemPtr& item) : Button(ButtonType::System), item_(item) {
        addTarget([this](Control&) {
            if (auto i = item_.lock()) i->press();
        });
    }
    ViewKind kind() const override { return ViewKind::BarItem; }
    std::string displayedText() const override {
        auto i = item_.lock();
        return i ? i->title() : std::string();
    }
    // Compares through the weak pointer, not by raw address: a new item allocated where a dead one
    // lay does not match, because the dead one locks to null.
    bool isFor(const BarButtonItemPtr& item) const { return item_.lock() == item; }
    bool isItem(const BarButtonItem& item) const { return item_.lock().get() == &item; }
    void sync() {
        auto i = item_.lock();
        if (!i) return;
        setTitle(i->title());
        setEnabled(i->isEnabled());
        if (i->tintColor()) setTintColor(*i->tintColor());
    }
    // Copies just the keys the item itself wrote, so an absent one stays absent in the node.
    void describe(fnd::Value& node) const override {
        Button::describe(node);
        if (auto i = item_.lock()) {
            fnd::Value item;
            i->describe(item);
            for (auto& key : {"symbol", "done", "image"})
                if (item.contains(key)) node[key] = item[key];
        }
    }

private:
    std::weak_ptr<BarButtonItem> item_;
};

// The back button: drawn with its chevron.
class BackButton : public Button {
public:
    BackButton() : Button(ButtonType::System) {}
    void describe(fnd::Value& node) const override {
        Button::describe(node);
        node["role"] = "back";
    }
};

// The back button: its chevron, a gap and its title, inside the button's padding.
double backButtonWidth(const std::string& title, const Font& font) {
    // With a chevron glyph 10 wide and a title 40 wide this is 8 + 14 + 40 + 8 = 70. An empty
    // title gives 30, raised to the minimum of 44.
    const double chevron = TextMeasure::width("\u2039", Font::system(32)) + 4;
    const double text = title.empty() ? 0 : TextMeasure::width(title, font);
    return std::max(44.0, std::ceil(8 + chevron + text + 8));
}

}  // namespace

// Depth first, testing the root before its subviews. A custom view is matched by identity, since
// no BarItemButton wraps it.
View* findBarItemView(View& root, const BarButtonItem& item) {
    if (auto* b = dynamic_cast<BarItemButton*>(&root); b && b->isItem(item)) return b;
    if (auto custom = item.customView(); custom.get() == &root) return &root;
    for (auto& v : root.subviews())
        if (View* found = findBarItemView(*v, item)) return found;
    return nullptr;
}

// Item views are made and placed during layout, so pending layout has to run before the search or
// a newly set item would not be found.
std::optional<Rect> barItemFrameInWindow(const BarButtonItem& item) {
    auto& window = Application::shared().window();
    window.layoutIfNeeded();
    View* v = findBarItemView(window, item);
    if (!v) return std::nullopt;
    return v->convertRectToAncestor(v->bounds(), &window);
}

// Climbs from the item's view to the nearest enclosing bar, so the answer covers the whole bar and
// not just the item.
std::optional<Rect> barFrameInWindow(const BarButtonItem& item) {
    auto& window = Application::shared().window();
    window.layoutIfNeeded();
    for (View* v = findBarItemView(window, item); v; v = v->superview())
        if (v->kind() == ViewKind::NavBar || v->kind() == ViewKind::Toolbar)
            return v->convertRectToAncestor(v->bounds(), &window);
    return std::nullopt;
}

// The item must not be null. Custom views return before the cache is touched, which is what makes
// the static casts valid: the entries made here are all BarItemButtons. An entry whose item has
// died is replaced even if its address was reused, and sync runs on each call so that a reused
// button shows the item's present title and state.
std::shared_ptr<View> viewForBarItem(const BarButtonItemPtr& item,
                                     std::map<const BarButtonItem*, std::shared_ptr<View>>& cache) {
    if (item->customView()) return item->customView();
    auto& v = cache[item.get()];
    if (!v || !static_cast<BarItemButton&>(*v).isFor(item)) v = std::make_shared<BarItemButton>(item);
    static_cast<BarItemButton&>(*v).sync();
    return v;
}

// An explicit width wins over a custom view, and that over the title. A title measuring 50.2 gives
// 51 + 16 = 67; one measuring 20 gives 36, raised to 44.
double barItemWidth(const BarButtonItem& item) {
    if (item.width() > 0) return item.width();
    if (item.customView()) return item.customView()->sizeOrNaturalSize().width;
    const std::string t = item.title();
    if (t.empty()) return 44;
    const Font font{"", 17, item.style() == BarButtonItemStyle::Done, false};
    return std::max(44.0, std::ceil(TextMeasure::width(t, font)) + 16);
}

// From the right, x is the right edge of the next item, so the first item lies outermost: from
// 312, widths 44 and 60 start at 268 and 208, and 208 is returned. Spaces move x but get no view,
// and null items are skipped.
double placeBarItems(View& bar, const std::vector<BarButtonItemPtr>& items, double x, bool fromRight,
                     std::map<const BarButtonItem*, std::shared_ptr<View>>& cache, std::vector<View*>& placed) {
    const double h = bar.bounds().height;
    for (auto& item : items) {
        if (!item) continue;
        const double w = barItemWidth(*item);
        if (item->systemItem() == SystemItem::FixedSpace || item->systemItem() == SystemItem::FlexibleSpace) {
            x += fromRight ? -w : w;
            continue;
        }
        auto v = viewForBarItem(item, cache);
        // A custom view keeps its natural height up to the bar's and is centred: 30 high in a bar
        // of 44 lies at y = 7. Buttons fill the height.
        const double natural = item->customView() ? v->sizeOrNaturalSize().height : 0;
        const double vh = natural > 0 ? std::min(h, natural) : h;
        if (fromRight) x -= w;
        v->setFrame({x, (h - vh) / 2, w, vh});
        if (!fromRight) x += w;
        if (v->superview() != &bar) bar.addSubview(v);
        placed.push_back(v.get());
    }
    return x;
}

NavigationBar::NavigationBar(NavigationController& owner)
    : owner_(owner), back_(std::make_shared<BackButton>()), title_(std::make_shared<Label>()) {
    back_->setAccessibilityLabel(L("Back"));
    back_->setContentAlignment(TextAlignment::Left);
    // The owner is a plain reference, so the bar must not be tapped or laid out once its
    // controller is gone.
    back_->addTarget([this](Control&) { owner_.popViewController(true); });
    title_->setTextAlignment(TextAlignment::Center);
    // The shared appearance is copied once, here. A title font in the standard appearance
    // overrides the general one, which overrides the member's default.
    const Appearance& look = Appearance::shared();
    if (look.navigationBarTitleFont) titleFont_ = *look.navigationBarTitleFont;
    scrollEdge_ = look.navigationBarScrollEdge;
    standard_ = look.navigationBarStandard;
    if (standard_ && standard_->titleFont) titleFont_ = *standard_->titleFont;
    if (standard_) translucent_ = !standard_->opaqueBackground;
    title_->setFont(titleFont_);
    addSubview(title_);
    addSubview(back_);
    drawBackground();
}

void NavigationBar::setBarTintColor(std::optional<Color> c) {
    barTint_ = c;
    drawBackground();
}

// A part the new appearance leaves unset keeps its current value: without a title font the present
// one stays, and passing none changes neither font nor translucency.
void NavigationBar::setStandardAppearance(std::optional<NavigationBarAppearance> a) {
    standard_ = std::move(a);
    if (standard_ && standard_->titleFont) setTitleFont(*standard_->titleFont);
    if (standard_) setTranslucent(!standard_->opaqueBackground);
    drawBackground();
}

// The colour is resolved now and handed to the view, so this must run after any change to barTint_
// or standard_.
void NavigationBar::drawBackground() {
    if (barTint_)
        setBackgroundColor(*barTint_);
    else if (standard_ && standard_->backgroundColor)
        setBackgroundColor(*standard_->backgroundColor);
    else
        setBackgroundColor(Color::rgb(247, 247, 247));
}
void NavigationBar::setTitleColor(Color c) {
    titleColor_ = c;
    title_->setTextColor(c);
}
void NavigationBar::setTitleFont(Font f) {
    titleFont_ = f;
    title_->setFont(f);
}

void NavigationBar::setTranslucent(bool on) {
    translucent_ = on;
    changed();
}
void NavigationBar::setShadowHidden(bool on) {
    shadowHidden_ = on;
    changed();
}
void NavigationBar::setBackgroundImage(Image i) {
    backgroundImage_ = std::move(i);
    changed();
}

// The back button shows the previous screen's title when the title of this one still fits beside
// it, else "Back", else its chevron alone: the title of the screen shown wins the room.
void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    const auto& stack = owner_.viewControllers();
    ViewController* top = stack.empty() ? nullptr : stack.back().get();
    // The label and back button count as placed from the start, so the sweep at the end keeps them
    // even while they are hidden.
    std::vector<View*> placed{title_.get(), back_.get()};
    if (!top) {
        back_->setHidden(true);
        title_->setText("");
    } else {
        const NavigationItem& item = top->navigationItem();
        const bool showBack = stack.size() > 1 && !item.hidesBackButton() &&
                              (item.leftBarButtonItems().empty() || item.leftItemsSupplementBackButton());
        // Right items go first because their left edge limits the back button's title, the title
        // view and the title.
        const double right = placeBarItems(*this, item.rightBarButtonItems(), b.width - 8, true, itemViews_, placed);
        double leftItems = 0;
        // Left items are only measured here: they start where the back button ends, and its width
        // is still to be chosen.
        for (const auto& i : item.leftBarButtonItems())
            if (i) leftItems += barItemWidth(*i);
        const auto tv = item.titleView();
        const std::string title = item.title().empty() ? top->title() : item.title();
        const double titleWidth = tv ? tv->sizeOrNaturalSize().width : std::ceil(TextMeasure::width(title, titleFont_));
        double left = 8;
        back_->setHidden(!showBack);
        if (showBack) {
            const NavigationItem& prev = stack[stack.size() - 2]->navigationItem();
            const std::string prevTitle = prev.backBarButtonItem() ? prev.backBarButtonItem()->title() : prev.title();
            const Font backFont = back_->font();
            std::string shown;
            // With right at 268, no left items and a title 120 wide, the button may take 268 - 120
            // - 8 = 140. A previous title needing 150 is passed over for "Back" at 70; if neither
            // fits, shown stays empty and leaves the chevron.
            for (const std::string& candidate : {prevTitle, L("Back")}) {
                if (!candidate.empty() && backButtonWidth(candidate, backFont) + leftItems + titleWidth + 8 <= right) {
                    shown = candidate;
                    break;
                }
            }
            back_->setTitle(shown);
            left = backButtonWidth(shown, backFont);
            back_->setFrame({0, 0, left, b.height});
        }
        left = placeBarItems(*this, item.leftBarButtonItems(), left, false, itemViews_, placed);
        // Centred on the bar when it fits there, else centred in the room between the items.
        const double side = std::max(left, b.width - right);
        // The wider side is mirrored to keep the title centred. On a bar of 320 with left 70 and
        // right 268, side is 70 and titles up to 180 are centred; one of 190 gets the 198 between
        // the items.
        const Rect titleFrame = b.width - 2 * side >= titleWidth ? Rect{side, 0, b.width - 2 * side, b.height}
                                                                 : Rect{left, 0, std::max(0.0, right - left), b.height};
        if (tv) {
            title_->setHidden(true);
            const Size s = tv->sizeOrNaturalSize();
            const double w = std::min(s.width > 0 ? s.width : titleFrame.width, std::max(0.0, right - left));
            const double h = std::min(s.height > 0 ? s.height : b.height, b.height);
            // The upper bound is held at left or more because std::clamp needs ordered bounds,
            // even when the items leave no room.
            const double x = std::clamp((b.width - w) / 2, left, std::max(left, right - w));
            tv->setFrame({x, (b.height - h) / 2, w, h});
            if (tv->superview() != this) addSubview(tv);
            placed.push_back(tv.get());
        } else {
            title_->setHidden(false);
            title_->setText(title);
            title_->setFrame(titleFrame);
            // A title wider than the room the items leave shrinks, as far as 60% of its size.
            Font font = titleFont_;
            // At size 17, a title 240 wide in a room of 198 drops to 14; one 500 wide would drop
            // to 6 and is held at 10. Starting from titleFont_ lets the size recover when room
            // returns.
            if (titleWidth > titleFrame.width && titleWidth > 0)
                font.size =
                    std::max(std::floor(font.size * 0.6), std::floor(font.size * titleFrame.width / titleWidth));
            title_->setFont(font);
        }
    }
    // Drop views of items no longer shown.
    std::vector<std::shared_ptr<View>> stale;
    // Stale views are collected first, so none is removed while the subviews are being walked.
    for (auto& v : subviews())
        if (std::find(placed.begin(), placed.end(), v.get()) == placed.end()) stale.push_back(v);
    for (auto& v : stale) v->removeFromSuperview();
    // Relies on the sweep above: a cached view without a superview was not placed in this pass.
    for (auto it = itemViews_.begin(); it != itemViews_.end();)
        it = it->second->superview() ? std::next(it) : itemViews_.erase(it);
}

void NavigationBar::describe(fnd::Value& node) const {
    View::describe(node);
    node["tint"] = tintColor().css();
    if (shadowHidden_) node["flat"] = true;
    if (!backgroundImage_.empty()) node["bgImage"] = imageRef(backgroundImage_);
}

}  // namespace ui
