/*
 * Declares the bar item, which carries its content, look and action as its own state and is not
 * itself a View. Items are made through the static factories, changed through the setters, pressed
 * through press() and read for display through describe(). They are meant to be held by
 * shared_ptr, because press() takes a reference to the item for as long as the action runs.
 */
#pragma once
// A button in a navigation bar or toolbar: a title, an image, a system item or a custom view.
#include <functional>
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/View.h"

namespace ui {

enum class SystemItem {
    None,
    Done,
    Cancel,
    Edit,
    Save,
    Add,
    // The two spaces are ordinary items; describe() reports them by the symbols "flexible" and
    // "fixed".
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
};
enum class BarButtonItemStyle { Plain, Bordered, Done };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;

    // The id is drawn once at construction and has no setter, so it stays the same through every
    // change of title, image or action.
    BarButtonItem() : id_(nextObjectId()) {}
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(Image image, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    // The empty action makes press() return false on a space.
    static std::shared_ptr<BarButtonItem> flexibleSpace() { return withSystemItem(SystemItem::FlexibleSpace, {}); }

    std::uint64_t id() const { return id_; }
    // The title shown: the own title, else the system item's wording.
    std::string title() const;
    void setTitle(std::string t);
    const Image& image() const { return image_; }
    void setImage(Image i);
    SystemItem systemItem() const { return systemItem_; }
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle s);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    std::shared_ptr<View> customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v);
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setAction(Action a) { action_ = std::move(a); }
    bool hasAction() const { return static_cast<bool>(action_); }
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(Color c);

    // Input: the user pressed the item.
    bool press();
    void describe(fnd::Value& node) const;

private:
    std::uint64_t id_;
    std::string title_;
    Image image_;
    // None marks an item built from a title, an image or a view; title() then returns title_ even
    // when it is empty.
    SystemItem systemItem_ = SystemItem::None;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    bool enabled_ = true;
    std::shared_ptr<View> customView_;
    // Zero or less means no width of its own, and describe() leaves the key out.
    double width_ = 0;
    int tag_ = 0;
    Action action_;
    // Empty until setTintColor() is called; describe() writes no tint until then.
    std::optional<Color> tint_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui
