/*
 * Turns what the page sends (events, links, uploads and dropped documents) into calls on the UI
 * model. An event passes fixed steps: its type is recognised, its id is looked up in the snapshot
 * after a fresh layout, and the view found is asked whether it takes such input now; only then
 * does applyTo act on it. A document goes another way: the received file is renamed into the inbox
 * and then offered to the application. Calls into the app's handlers run inside ui::guarded, so
 * that an exception in one of them does not reach the caller.
 */
#include "Platform/web/ScreenInput.h"

#include <cctype>
#include <cstdio>
#include <set>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/TextWithoutNul.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Driver.h"
#include "Platform/ui/ImagePickerController.h"
#include "Platform/ui/InputGate.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/ScreenFaults.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Slider.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/Window.h"
#include "Platform/web/PageVisibility.h"

namespace web {

namespace {

// The events aimed at a view that touch it rather than type into it.
const std::set<std::string>& touchEvents() {
    // A type missing here is answered false before a view is looked up, so a new touch event needs
    // an entry here as well as a branch in applyTo. The typing events, edit and return, are told
    // apart in apply.
    static const std::set<std::string> types = {"tap",       "searchcancel", "segment", "slide", "date",
                                                "pick",      "sectionindex", "scroll",  "drag",  "pan",
                                                "longpress", "swipe",        "delete",  "move",  "accessory"};
    return types;
}

// Who the refused or failed input was meant for, for the log: the view's kind and name.
std::string nameOf(const ui::View& view) {
    // The accessibility label stands in when the outlet has no name. With neither, the log shows
    // the kind alone; a long label is cut to 40 characters to keep the log line readable.
    const std::string& name = !view.outletName().empty() ? view.outletName() : view.accessibilityLabel();
    return ui::viewKindName(view.kind()) + (name.empty() ? "" : " \"" + fnd::firstCharacters(name, 40) + "\"");
}

// Whether a person at the screen could aim input of `kind` at `view` now; a refusal is logged.
bool admitted(const std::string& type, const ui::View* view, ui::InputKind kind) {
    // A null refusal lets the input through. A missing view counts as refused, so callers may use
    // the view without a null check once this has answered true.
    const char* refusal = view ? ui::inputRefusal(*view, kind) : "gone";
    if (!refusal) return true;
    fnd::logf("Refused a page's %@ event for %@ on %@: %@", type, view ? nameOf(*view) : std::string("a view"),
              ui::screenNameOf(view), refusal);
    return false;
}

// Expects a view that is present and already admitted. A branch meant for one kind of view casts
// to it and answers false when the cast fails, so an event aimed at the wrong kind changes
// nothing. Where a call is followed by ", true", its own result plays no part: the answer says
// only that the call was made.
bool applyTo(const std::shared_ptr<ui::View>& view, const std::string& type, const fnd::Value& event,
             const ScreenSnapshot& snapshot) {
    ui::Driver driver;
    if (type == "tap") {
        // A key of the keyboard pressed the button: it sees which.
        auto* button = dynamic_cast<ui::Button*>(view.get());
        // Without a key, or on a view that is no button, the event goes on as an ordinary tap.
        if (button && event["key"].isString()) return button->pressWithKey(event["key"].asString());
        return driver.tap(*view);
    }
    if (type == "edit") {
        // The page is the door of typed text: a NUL character never gets past it. The text the
        // page's field held before this change comes along when the page says.
        const std::string value = fnd::textWithoutNul(event["value"].asString());
        const fnd::Value& base = event["base"];
        // The old text is stripped of NUL just like the new one; otherwise the two could differ by
        // a character the person never typed.
        if (base.isString()) return driver.editText(*view, fnd::textWithoutNul(base.asString()), value);
        return driver.editText(*view, value);
    }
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
        // Right is also the fallback for a direction other than the three named here.
        return driver.swipe(*view, dir == "left"   ? ui::SwipeDirection::Left
                                   : dir == "up"   ? ui::SwipeDirection::Up
                                   : dir == "down" ? ui::SwipeDirection::Down
                                                   : ui::SwipeDirection::Right);
    }
    if (type == "delete" || type == "move" || type == "accessory") {
        // These three act on the table row the view belongs to; a view without one is refused.
        auto row = ui::rowOf(*view);
        if (!row) return false;
        if (type == "delete") return row->table->commitDelete(row->indexPath);
        if (type == "accessory") return row->table->tapAccessory(row->indexPath);
        // A move names a second view in "to". Only the view under "id" has been admitted so far,
        // so the target has to pass the same check.
        auto target = snapshot.viewFor(static_cast<std::uint64_t>(event["to"].asInt()));
        if (!admitted(type, target.get(), ui::InputKind::Touch)) return false;
        auto to = ui::rowOf(*target);
        // Both rows must lie in one table, since an index path has a meaning only within its own
        // table.
        return to && to->table == row->table && row->table->moveRow(row->indexPath, to->indexPath);
    }
    return false;
}

}  // namespace

bool ScreenInput::apply(const fnd::Value& event, const ScreenSnapshot& snapshot) {
    const std::string type = event["type"].asString();
    // Visibility and rotation concern the page or the device, not a view, so they are handled
    // before the id is looked up.
    if (type == "visibility") {
        return ui::guarded("the page being shown or hidden", nullptr, [&] {
            PageVisibility::pageSays(event["page"].asString(), event["visible"].asBool());
            return true;
        });
    }
    if (type == "rotate") {
        // The device turns a quarter; the root screen may refuse the new orientation.
        return ui::guarded("a rotation", nullptr, [] {
            const bool landscape = ui::isLandscape(ui::Device::orientation());
            ui::Device::setOrientation(landscape ? ui::InterfaceOrientation::Portrait
                                                 : ui::InterfaceOrientation::LandscapeLeft);
            // The orientation is read back rather than assumed: starting from portrait, the answer
            // is true only if the device now stands in landscape.
            return ui::isLandscape(ui::Device::orientation()) != landscape;
        });
    }
    const bool typing = type == "edit" || type == "return";
    // Unknown types end here, before they cost a layout pass.
    if (!typing && !touchEvents().count(type)) return false;
    // The model catches up with its changes before the page's id is looked up, so that the event
    // reaches the view drawn under that id now (a table built again hands its ids on).
    ui::guarded("the layout", nullptr, [] {
        ui::Application::shared().window().layoutIfNeeded();
        return true;
    });
    // Holding the view here keeps it alive while its handler runs, even when the handler takes it
    // off the screen.
    auto view = snapshot.viewFor(static_cast<std::uint64_t>(event["id"].asInt()));
    if (!admitted(type, view.get(), typing ? ui::InputKind::Typing : ui::InputKind::Touch)) return false;
    return ui::guarded("a " + type + " event", view.get(), [&] { return applyTo(view, type, event, snapshot); });
}

namespace {

// Whether `text` is whole UTF-8: every sequence complete, shortest and not a surrogate.
bool wholeUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0x80 in this place fits no case and gives 0, which is refused.
        const std::size_t n = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (n == 0 || i + n > text.size()) return false;
        // The mask keeps the payload bits of the lead byte. For 0xC3 0xA9, n is 2 and the mask
        // 0x1F, so cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The least code point for each length, indexed by n. The bytes 0xC0 0xAF decode to 0x2F,
        // which is below 0x80, so this longer spelling of a slash is refused.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::string safeFileName(const std::string& name) {
    // Both kinds of slash separate folders, whatever system the name comes from: "a\b/c.txt" gives
    // "c.txt". A name ending in a slash gives an empty base, refused below.
    const auto slash = name.find_last_of("/\\");
    std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // The test for a leading dot covers "." and ".." as well as hidden files. The bound of 200
    // counts bytes, not characters.
    if (base.empty() || base[0] == '.' || base.size() > 200 || !wholeUtf8(base)) return {};
    for (char c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return {};
    return base;
}

std::string ScreenInput::openDocument(const std::string& fileName, const std::string& received) {
    std::string stored;
    ui::guarded("a dropped document", nullptr, [&] {
        stored = storeDocument(fileName, received);
        return true;
    });
    // An empty path stands for a refusal and for an exception alike; either way nothing stays
    // behind at `received`.
    if (stored.empty()) fnd::Files::remove(received);
    return stored;
}

std::string ScreenInput::documentArrivals() { return fnd::Files::documentsPath(".Inbox-arrivals"); }

std::string ScreenInput::storeDocument(const std::string& fileName, const std::string& received) {
    auto& app = ui::Application::shared();
    const std::string name = safeFileName(fileName);
    // The app is asked about the name before anything is moved, so a refused document never shows
    // up in the inbox.
    if (name.empty() || !app.opensDocumentNamed(name)) return {};
    const std::string inbox = ui::Application::documentInbox();
    fnd::Files::createDirectory(inbox);
    std::string path = fnd::Files::join(inbox, name);
    const auto dot = name.rfind('.');
    // A rename replaces an existing file without asking, so a free name is sought first. The
    // number goes before the last dot: with plan.pdf taken, plan-1.pdf is tried, then plan-2.pdf.
    for (int n = 1; fnd::Files::exists(path); ++n)
        path = fnd::Files::join(inbox, name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot));
    // Both lie in Documents: the document stands in the inbox whole or not at all.
    if (::rename(received.c_str(), path.c_str()) != 0) return {};
    // The app hears of the document only after the move, as the URL points into the inbox. The
    // path is returned even when the app declines and the document is discarded: it tells
    // openDocument that `received` has been moved.
    if (!app.handleOpenURL("file://" + path)) ui::Application::discardDocument("file://" + path);
    return path;
}

bool ScreenInput::openURL(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    // Schemes ignore case, so "FILE:" has to meet the same refusal as "file:". The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "file" || scheme == "javascript" || scheme == "data") return false;
    return ui::guarded("a link opened in the page", nullptr,
                       [&] { return ui::Application::shared().handleOpenURL(url); });
}

bool ScreenInput::upload(std::uint64_t id, std::vector<std::uint8_t> bytes, std::string mimeType,
                         const ScreenSnapshot& snapshot) {
    auto view = snapshot.viewFor(id);
    if (!admitted("upload", view.get(), ui::InputKind::Touch)) return false;
    return ui::guarded("an uploaded file", view.get(), [&] {
        // An admitted view need not belong to an image picker; without one the bytes are dropped.
        auto* picker = ui::imagePickerOf(*view);
        if (!picker) return false;
        picker->pick(std::move(bytes), std::move(mimeType));
        return true;
    });
}

}  // namespace web
