#include "Platform/web/ScreenSnapshot.h"

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace web {

namespace {
const fnd::Value& pageTexts() {
    static const fnd::Value texts = [] {
        fnd::Value t;
        t["rotate"] = L("Rotate");
        t["rotateHint"] = L("Rotate the device");
        t["offline"] = L("Connection to the app lost — reconnecting…");
        return t;
    }();
    return texts;
}
}  // namespace

fnd::Value ScreenSnapshot::describeTree(ui::View& view) {
    fnd::Value node;
    node["id"] = static_cast<std::int64_t>(view.id());
    view.describe(node);
    index_[view.id()] = view.weak_from_this();
    fnd::ValueList children;
    for (auto& child : view.subviews())
        if (!child->isHidden()) children.push_back(describeTree(*child));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

std::string ScreenSnapshot::render() {
    auto& app = ui::Application::shared();
    auto& window = app.window();
    window.layoutIfNeeded();
    app.clearNeedsDisplay();
    index_.clear();
    fnd::Value doc;
    doc["window"] = describeTree(window);
    if (!input_.isNull()) doc["input"] = input_;
    doc["texts"] = pageTexts();
    return doc.toJson();
}

void ScreenSnapshot::inputApplied(const std::string& page, std::int64_t seq) {
    input_["page"] = page;
    input_["seq"] = seq;
    ui::Application::shared().setNeedsDisplay();
}

std::shared_ptr<ui::View> ScreenSnapshot::viewFor(std::uint64_t id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second.lock();
}

}  // namespace web
