/*
 * Builds bar items from a title, an image, a system item or a custom view, runs their action and
 * writes them into a node for display. The factories fill the fields directly, while the setters
 * defined here also ask for a redraw. describe() reads the fields back and takes the text through
 * title(), which is where a system item gets its localized wording.
 */
#include "Platform/ui/BarButtonItem.h"

#include "Platform/foundation/Localize.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, BarButtonItemStyle style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem systemItem, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = systemItem;
    // Done and Save start in the Done style, which describe() turns into the "done" flag; the
    // other system items start Plain. setStyle() can still change it afterwards.
    item->style_ = systemItem == SystemItem::Done || systemItem == SystemItem::Save ? BarButtonItemStyle::Done
                                                                                    : BarButtonItemStyle::Plain;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

namespace {
// The wording of system items that show text; the others show a symbol.
const char* systemTitle(SystemItem s) {
    switch (s) {
        case SystemItem::Done:
            return "Done";
        case SystemItem::Cancel:
            return "Cancel";
        case SystemItem::Edit:
            return "Edit";
        case SystemItem::Save:
            return "Save";
        case SystemItem::Undo:
            return "Undo";
        case SystemItem::Redo:
            return "Redo";
        // Items without wording give an empty string and not null, because title() builds a
        // std::string from the result.
        default:
            return "";
    }
}
const char* systemSymbol(SystemItem s) {
    switch (s) {
        case SystemItem::Add:
            return "add";
        case SystemItem::Compose:
            return "compose";
        case SystemItem::Reply:
            return "reply";
        case SystemItem::Action:
            return "action";
        case SystemItem::Organize:
            return "organize";
        case SystemItem::Bookmarks:
            return "bookmarks";
        case SystemItem::Search:
            return "search";
        case SystemItem::Refresh:
            return "refresh";
        case SystemItem::Stop:
            return "stop";
        case SystemItem::Camera:
            return "camera";
        case SystemItem::Trash:
            return "trash";
        case SystemItem::Play:
            return "play";
        case SystemItem::Pause:
            return "pause";
        case SystemItem::Rewind:
            return "rewind";
        case SystemItem::FastForward:
            return "fastforward";
        case SystemItem::FlexibleSpace:
            return "flexible";
        case SystemItem::FixedSpace:
            return "fixed";
        // The items that show text, and None, have no symbol. describe() tests the first character
        // of the result and then leaves the key out.
        default:
            return "";
    }
}
}  // namespace

std::string BarButtonItem::title() const {
    // An own title wins over the wording: a Save item titled "Send" shows "Send", and setting the
    // title back to empty brings the localized "Save" back.
    if (!title_.empty() || systemItem_ == SystemItem::None) return title_;
    const std::string t = systemTitle(systemItem_);
    return t.empty() ? std::string() : L(t);
}

void BarButtonItem::setTitle(std::string t) {
    title_ = std::move(t);
    setNeedsDisplay();
}
void BarButtonItem::setImage(Image i) {
    image_ = std::move(i);
    setNeedsDisplay();
}
void BarButtonItem::setStyle(BarButtonItemStyle s) {
    style_ = s;
    setNeedsDisplay();
}
void BarButtonItem::setEnabled(bool on) {
    enabled_ = on;
    setNeedsDisplay();
}
void BarButtonItem::setCustomView(std::shared_ptr<View> v) {
    customView_ = std::move(v);
    setNeedsDisplay();
}
void BarButtonItem::setTintColor(Color c) {
    tint_ = c;
    setNeedsDisplay();
}

bool BarButtonItem::press() {
    if (!enabled_ || !action_) return false;
    // Keeps the item alive while its action runs, since the action may drop the last other
    // reference to it. lock() gives null instead of throwing when no shared_ptr owns the item.
    auto keep = weak_from_this().lock();
    // A copy is run because the action may call setAction() on this same item, which would destroy
    // the function while it executes.
    auto action = action_;
    action(*this);
    return true;
}

// Apart from id and kind, keys are written just where there is something to say, so a missing key
// has a meaning: no "disabled" means enabled, no "width" means no width of its own.
void BarButtonItem::describe(fnd::Value& node) const {
    node["id"] = static_cast<std::int64_t>(id_);
    node["kind"] = "baritem";
    const std::string t = title();
    if (!t.empty()) node["title"] = t;
    if (!image_.empty()) node["image"] = imageRef(image_);
    if (const char* sym = systemSymbol(systemItem_); *sym) node["symbol"] = sym;
    if (style_ == BarButtonItemStyle::Done) node["done"] = true;
    if (!enabled_) node["disabled"] = true;
    if (width_ > 0) node["width"] = width_;
    if (tint_) node["tint"] = tint_->css();
}

}  // namespace ui
