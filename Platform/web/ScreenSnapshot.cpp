/*
 * Draws the window's view tree as JSON text, both whole and as the difference from the previous
 * drawing. A full render lays the window out, walks the shown views parent first, and compares
 * each node's JSON with the one kept from last time; the window-only path redoes just the root
 * node against that same stored state. Both end in one assembly step, which adds the last applied
 * input event and uses up its pending flag. The id index rebuilt by each walk is what later leads
 * input back to a view.
 */
#include "Platform/web/ScreenSnapshot.h"

#include <unicode/unistr.h>

#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/ScreenFaults.h"
#include "Platform/ui/Window.h"

namespace web {

namespace {

// The value with every text that is not UTF-8 made whole: each broken byte becomes U+FFFD.
fnd::Value repaired(const fnd::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value.storage())) {
        std::string out;
        return icu::UnicodeString::fromUTF8(*text).toUTF8String(out);
    }
    if (const auto* list = value.list()) {
        fnd::ValueList out;
        for (const auto& item : *list) out.push_back(repaired(item));
        return out;
    }
    if (const auto* dict = value.dict()) {
        fnd::ValueDict out;
        for (const auto& [key, item] : *dict) out.emplace(key, repaired(item));
        return out;
    }
    return value;
}

// The page's JSON for `value`: a text that is not UTF-8 is drawn with U+FFFD and logged, never
// thrown.
std::string pageJson(const fnd::Value& value) {
    try {
        return value.toJson();
    } catch (const std::exception&) {
        fnd::Log::write("Screen: bytes that are not UTF-8 were drawn as U+FFFD");
        // The repairing copy is made only after a failed attempt, so sound text costs no second
        // pass over the tree.
        return repaired(value).toJson();
    }
}

const std::string& pageTexts() {
    // Built on the first call and kept for the life of the process, so the wordings stay as they
    // were looked up then.
    static const std::string texts = [] {
        fnd::Value t;
        t["rotate"] = L("Rotate");
        t["rotateHint"] = L("Rotate the device");
        t["offline"] = L("Connection to the app lost — reconnecting…");
        t["stale"] = L("This tab is from an earlier run of the app. Open the new address printed in the terminal.");
        t["notOpened"] = L("The app could not open this file. Please try again.");
        return pageJson(t);
    }();
    return texts;
}

void appendListed(std::string& list, const std::string& item) {
    if (!list.empty()) list += ',';
    list += item;
}

// The view's node; a view that fails to describe itself is drawn as a plain view of its size (its
// subviews are drawn as ever), and the fault logged.
fnd::Value nodeOf(ui::View& view) {
    fnd::Value node;
    if (ui::guarded("drawing", &view, [&] {
            view.describe(node);
            return true;
        }))
        return node;
    const ui::Rect f = view.frame();
    // Starts afresh because describe() may have filled part of the node before it failed.
    node = fnd::Value();
    node["kind"] = "view";
    node["frame"] = fnd::ValueList{f.x, f.y, f.width, f.height};
    return node;
}

}  // namespace

std::string ScreenSnapshot::describe(ui::View& view, const std::string& childIds) const {
    fnd::Value node = nodeOf(view);
    // Set after nodeOf() so that the plain fallback node carries an id too.
    node["id"] = static_cast<std::int64_t>(view.id());
    std::string json = pageJson(node);
    if (!childIds.empty()) {
        // Reopens the object by dropping its closing brace: {"id":1} with childIds "7,9" becomes
        // {"id":1,"children":[7,9]}. The leading comma is valid because "id" is always present.
        json.pop_back();
        json += ",\"children\":[" + childIds + "]}";
    }
    return json;
}

void ScreenSnapshot::walk(ui::View& view, std::string& changed, std::unordered_map<std::uint64_t, Node>& drawn) {
    index_[view.id()] = view.weak_from_this();
    order_.push_back(view.id());
    std::string childIds;
    for (const auto& child : view.subviews())
        if (!child->isHidden()) appendListed(childIds, std::to_string(child->id()));
    // The child ids are part of the compared text, so hiding, adding or reordering a subview marks
    // its parent as changed even if the parent looks the same.
    Node node{describe(view, childIds), childIds};
    auto old = drawn_.find(view.id());
    if (old == drawn_.end() || old->second.json != node.json) appendListed(changed, node.json);
    drawn.emplace(view.id(), std::move(node));
    for (const auto& child : view.subviews())
        if (!child->isHidden()) walk(*child, changed, drawn);
}

ScreenSnapshot::Drawing ScreenSnapshot::render() {
    auto& app = ui::Application::shared();
    auto& window = app.window();
    ui::guarded("the layout", nullptr, [&] {
        window.layoutIfNeeded();
        return true;
    });
    app.clearNeedsDisplay();
    index_.clear();
    order_.clear();
    std::unordered_map<std::uint64_t, Node> drawn;
    drawn.reserve(drawn_.size() + 16);
    std::string changed;
    root_ = window.id();
    walk(window, changed, drawn);
    std::string removed;
    // Must run before drawn_ is replaced, since it needs the old set. If 1, 7 and 9 were drawn and
    // 9 is now hidden, removed is "9" and node 1 is listed as changed with children [7].
    for (const auto& [id, node] : drawn_)
        if (!drawn.count(id)) appendListed(removed, std::to_string(id));
    drawn_ = std::move(drawn);
    return finish(changed, removed);
}

ScreenSnapshot::Drawing ScreenSnapshot::renderWindowOnly() {
    auto& window = ui::Application::shared().window();
    auto it = drawn_.find(window.id());
    if (it == drawn_.end()) return render();
    // Reuses the stored child list, as the subviews are not walked here; order_ and index_
    // therefore stay valid.
    Node node{describe(window, it->second.childIds), it->second.childIds};
    std::string changed;
    if (node.json != it->second.json) changed = node.json;
    it->second = std::move(node);
    return finish(changed, {});
}

ScreenSnapshot::Drawing ScreenSnapshot::finish(const std::string& changed, const std::string& removed) {
    const std::string root = std::to_string(root_);
    const std::string input = input_.isNull() ? std::string() : ",\"input\":" + pageJson(input_);
    Drawing d;
    std::string all;
    // at() relies on order_ and drawn_ holding the same ids, which walk() ensures by filling both
    // for each view.
    for (auto id : order_) appendListed(all, drawn_.at(id).json);
    d.full = "{\"full\":true,\"root\":" + root + ",\"nodes\":[" + all + "]" + input + ",\"texts\":" + pageTexts() + "}";
    // An applied input alone is enough for a change, with empty node and removed lists, so the
    // page still learns its event was seen.
    if (!changed.empty() || !removed.empty() || inputChanged_)
        d.change = "{\"root\":" + root + ",\"nodes\":[" + changed + "],\"removed\":[" + removed + "]" + input + "}";
    inputChanged_ = false;
    return d;
}

void ScreenSnapshot::inputApplied(const std::string& page, std::int64_t seq) {
    input_["page"] = page;
    input_["seq"] = seq;
    inputChanged_ = true;
    // Asks for a drawing even if the event altered no view.
    ui::Application::shared().setNeedsDisplay();
}

std::shared_ptr<ui::View> ScreenSnapshot::viewFor(std::uint64_t id) const {
    auto it = index_.find(id);
    if (it == index_.end()) return nullptr;
    // The id is checked again because a living view may no longer carry the one it was indexed
    // under.
    if (auto view = it->second.lock(); view && view->id() == id) return view;
    // A table built again since the last render has handed the id on to the view now drawn as
    // that one was, in its place.
    return ui::Application::shared().window().viewWithId(id);
}

}  // namespace web
