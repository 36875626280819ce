#pragma once
// A rectangle on the screen with subviews. Every view has a stable id (the renderer keys its
// drawing by it), an optional outlet name (set by a layout file or by code), an accessibility
// label and a tag. Setters mark the screen for redrawing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/Value.h"
#include "Platform/ui/Geometry.h"
#include "Platform/ui/ViewKind.h"

namespace ui {

class DrawingContext;
class GestureRecognizer;
class ViewController;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

// A fresh id for a drawn object (views, bar button items).
std::uint64_t nextObjectId();
// Marks the screen as changed; the renderer redraws at the next turn of the run loop.
void setNeedsDisplay();

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <typename T = View, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    std::uint64_t id() const noexcept { return id_; }
    // What the renderer draws this view as.
    virtual ViewKind kind() const { return ViewKind::View; }

    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    Point center() const { return {frame_.x + frame_.width / 2, frame_.y + frame_.height / 2}; }
    void setCenter(Point c);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color c);
    // The tint inherited by template images and system buttons; unset answers the superview's.
    Color tintColor() const;
    void setTintColor(Color c);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    void setBorder(double width, Color color);
    double borderWidth() const { return borderWidth_; }
    Color borderColor() const { return borderColor_; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool on);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& outletName() const { return outletName_; }
    void setOutletName(std::string name) { outletName_ = std::move(name); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on) { userInteractionEnabled_ = on; }

    // The view tree.
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void removeAllSubviews();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* superview() const { return superview_; }
    bool isDescendantOf(const View& other) const;
    // Depth-first search of this view and its subviews.
    std::shared_ptr<View> viewWithTag(int tag);
    std::shared_ptr<View> viewWithOutlet(const std::string& name);
    // This view or the subview at any depth that carries `id`; nullptr when none does.
    std::shared_ptr<View> viewWithId(std::uint64_t id);
    // This view's origin in the coordinates of `ancestor` (the root when null).
    Point convertToAncestor(Point p, const View* ancestor = nullptr) const;
    Rect convertRectToAncestor(Rect r, const View* ancestor = nullptr) const;

    // The view controller whose main view this is, if any.
    ViewController* viewController() const { return viewController_; }
    void setViewController(ViewController* vc) { viewController_ = vc; }

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

    // Keyboard focus (text fields, text views, search bars take it).
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    bool isFirstResponder() const;
    // Resigns the first responder if it is this view or inside it.
    bool endEditing(bool force);

    // The size the view has of itself when nothing sizes it (a switch's, a label's text); zero
    // for a plain view. Containers that place a view of no size give it this one.
    virtual Size naturalSize() const { return {}; }
    // The frame's size, a side of it that is zero taken from the natural size.
    Size sizeOrNaturalSize() const;

    // Lays out subviews (containers, tables and cells place their children here).
    virtual void layoutSubviews() {}
    void layoutIfNeeded();

    // The text this view shows, if any (labels, buttons, fields); used to find views and read screens.
    virtual std::string displayedText() const { return {}; }
    // The view's own reaction to a tap (controls, fields, banners, backdrops); answers whether it
    // reacted. Tap gestures are fired separately (fireTapGestures); the driver decides the order.
    virtual bool tap() { return false; }
    // Fires this view's enabled tap gestures; answers whether any did, and whether one of them
    // keeps the tap from the views below it (cancelsTouchesInView).
    bool fireTapGestures(bool* cancelsTouches = nullptr);
    // Custom drawing, above the background and below the subviews (see DrawingContext).
    virtual void draw(DrawingContext&) const {}
    // Asks for the view to be drawn again (its drawing depends on state the view does not know).
    void redraw() { changed(); }
    // Adds what the renderer needs to draw this view (without subviews) to `node`.
    virtual void describe(fnd::Value& node) const;
    // What the renderer draws of this view and its shown subviews, without their ids: two views
    // with equal drawings look the same on the page.
    fnd::Value drawing() const;
    // This view and its shown subviews, depth first: the views behind the nodes of drawing().
    std::vector<std::shared_ptr<View>> drawnViews();
    // Exchanges ids with `other`: a view made again in the place of one drawn alike goes on under
    // the id the page knows.
    void swapIdWith(View& other) noexcept { std::swap(id_, other.id_); }

protected:
    void changed() const { setNeedsDisplay(); }
    virtual void didMoveToSuperview() {}

private:
    void resizeSubviews(Size old, Size now);

    std::uint64_t id_;
    Rect frame_;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_;
    Color tintColor_;
    bool hasTint_ = false;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_;
    bool clipsToBounds_ = false;
    int tag_ = 0;
    std::string outletName_;
    std::string accessibilityLabel_;
    bool userInteractionEnabled_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    View* superview_ = nullptr;
    ViewController* viewController_ = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
};

using ViewPtr = std::shared_ptr<View>;

// The default tint of the app (set by the app at start-up).
Color defaultTintColor();
void setDefaultTintColor(Color c);

}  // namespace ui
