#include "Platform/web/ScreenInput.h"

#include <cctype>

#include "Platform/foundation/Files.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/ImagePickerController.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Slider.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Window.h"

namespace web {

namespace {

// Input goes only to what the user can reach: nothing below an open alert or sheet.
bool reachable(ui::View& v) {
    if (!ui::isShown(v)) return false;
    auto blocking = ui::Application::shared().window().blockingOverlay();
    if (!blocking) return true;
    ui::Window& w = ui::Application::shared().window();
    const ui::View* layer = &v;
    while (layer->superview() && layer->superview() != &w) layer = layer->superview();
    const auto& subs = w.subviews();
    std::size_t li = subs.size(), bi = subs.size();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].get() == layer) li = i;
        if (subs[i] == blocking) bi = i;
    }
    return li != subs.size() && li >= bi;
}

}  // namespace

bool ScreenInput::apply(const fnd::Value& event, const ScreenSnapshot& snapshot) {
    const std::string type = event["type"].asString();
    auto& app = ui::Application::shared();
    if (type == "visibility") {
        if (event["visible"].asBool())
            app.becomeActive();
        else
            app.enterBackground();
        return true;
    }
    if (type == "rotate") {
        // The device turns a quarter; the root screen may refuse the new orientation.
        const bool landscape = ui::isLandscape(ui::Device::orientation());
        ui::Device::setOrientation(landscape ? ui::InterfaceOrientation::Portrait
                                             : ui::InterfaceOrientation::LandscapeLeft);
        return ui::isLandscape(ui::Device::orientation()) != landscape;
    }
    auto view = snapshot.viewFor(static_cast<std::uint64_t>(event["id"].asInt()));
    if (!view || !reachable(*view)) return false;
    ui::Driver driver;
    if (type == "tap") return driver.tap(*view);
    if (type == "edit") return driver.editText(*view, event["value"].asString());
    if (type == "return") {
        if (auto* s = dynamic_cast<ui::SearchBar*>(view.get())) return s->pressSearch(), true;
        if (auto* f = dynamic_cast<ui::TextField*>(view.get())) return f->pressReturn(), true;
        return false;
    }
    if (type == "searchcancel") {
        if (auto* s = dynamic_cast<ui::SearchBar*>(view.get())) return s->pressCancel(), true;
        return false;
    }
    if (type == "segment") {
        auto* s = dynamic_cast<ui::SegmentedControl*>(view.get());
        return s && (s->choose(static_cast<int>(event["index"].asInt())), true);
    }
    if (type == "slide") {
        auto* s = dynamic_cast<ui::Slider*>(view.get());
        return s && (s->slide(event["value"].asReal()), true);
    }
    if (type == "date") {
        auto* p = dynamic_cast<ui::DatePicker*>(view.get());
        return p && p->pickLocalText(event["value"].asString());
    }
    if (type == "pick") {
        auto* p = dynamic_cast<ui::PickerView*>(view.get());
        return p &&
               (p->pick(static_cast<int>(event["row"].asInt()), static_cast<int>(event["component"].asInt())), true);
    }
    if (type == "sectionindex") {
        auto* t = dynamic_cast<ui::TableView*>(view.get());
        return t && t->tapSectionIndex(static_cast<int>(event["index"].asInt()));
    }
    if (type == "scroll") {
        auto* s = dynamic_cast<ui::ScrollView*>(view.get());
        return s && (s->userScrolled({event["x"].asReal(), event["y"].asReal()}), true);
    }
    if (type == "drag") return driver.drag(*view, event["dx"].asReal(), event["dy"].asReal());
    if (type == "pan") return driver.pan(*view, event["dx"].asReal(), event["dy"].asReal());
    if (type == "longpress") return driver.longPress(*view);
    if (type == "swipe") {
        const std::string dir = event["direction"].asString();
        return driver.swipe(*view, dir == "left"   ? ui::SwipeDirection::Left
                                   : dir == "up"   ? ui::SwipeDirection::Up
                                   : dir == "down" ? ui::SwipeDirection::Down
                                                   : ui::SwipeDirection::Right);
    }
    if (type == "delete" || type == "move" || type == "accessory") {
        auto row = ui::rowOf(*view);
        if (!row) return false;
        if (type == "delete") return row->table->commitDelete(row->indexPath);
        if (type == "accessory") return row->table->tapAccessory(row->indexPath);
        auto target = snapshot.viewFor(static_cast<std::uint64_t>(event["to"].asInt()));
        auto to = target ? ui::rowOf(*target) : std::nullopt;
        return to && to->table == row->table && row->table->moveRow(row->indexPath, to->indexPath);
    }
    return false;
}

std::string safeFileName(const std::string& name) {
    std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    if (base.empty() || base[0] == '.' || base.size() > 200) return {};
    for (char c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == ':') return {};
    return base;
}

std::string ScreenInput::openDocument(const std::string& fileName, const std::string& bytes) {
    auto& app = ui::Application::shared();
    const std::string name = safeFileName(fileName);
    if (name.empty() || !app.opensDocumentNamed(name)) return {};
    const std::string inbox = fnd::Files::documentsPath("Inbox");
    fnd::Files::createDirectory(inbox);
    std::string path = fnd::Files::join(inbox, name);
    const auto dot = name.rfind('.');
    for (int n = 1; fnd::Files::exists(path); ++n)
        path = fnd::Files::join(inbox, name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot));
    if (!fnd::Files::writeAtomically(path, bytes)) return {};
    app.handleOpenURL("file://" + path);
    return path;
}

bool ScreenInput::openURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "file" || scheme == "javascript" || scheme == "data") return false;
    return ui::Application::shared().handleOpenURL(url);
}

bool ScreenInput::upload(std::uint64_t id, std::vector<std::uint8_t> bytes, std::string mimeType,
                         const ScreenSnapshot& snapshot) {
    auto view = snapshot.viewFor(id);
    if (!view || !reachable(*view)) return false;
    auto* picker = ui::imagePickerOf(*view);
    if (!picker) return false;
    picker->pick(std::move(bytes), std::move(mimeType));
    return true;
}

}  // namespace web
