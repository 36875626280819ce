/*
 * Plays the user against the shared application's window: it finds views by outlet name,
 * accessibility label or shown text and sends them taps, typing, gestures and picks. A search lays
 * the window out and walks the visible views from the front layer back, stopping at an overlay
 * that blocks the ones beneath, so the first match is the frontmost. Methods that take a key look
 * the view up, then use the overload for a view or the control's own input method, and answer
 * false when nothing matches.
 */
#include "Platform/ui/Driver.h"

#include <algorithm>
#include <cmath>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Control.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/ImagePickerController.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Slider.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"

namespace ui {

// One hidden or fully transparent ancestor is enough to hide a view. Only the chain of superviews
// is looked at, so a view that stands in no window can still count as shown.
bool isShown(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

Window& Driver::window() { return Application::shared().window(); }

void Driver::layout() { window().layoutIfNeeded(); }

// The window's subviews from front to back, down to and including the blocking overlay. When no
// subview is the blocking one, all of them are returned.
std::vector<std::shared_ptr<View>> Driver::layers() {
    auto& w = window();
    std::vector<std::shared_ptr<View>> out;
    auto blocking = w.blockingOverlay();
    const auto& subs = w.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        out.push_back(*it);
        if (*it == blocking) break;
    }
    return out;
}

namespace {
// Lists a view before its children and the last added child first, so for children A and B all of
// B's branch comes before A. A hidden or transparent view drops its whole branch.
void collect(const std::shared_ptr<View>& v, std::vector<std::shared_ptr<View>>& out) {
    if (v->isHidden() || v->alpha() <= 0) return;
    out.push_back(v);
    const auto& subs = v->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) collect(*it, out);
}

// Empty outlet names and labels are passed over, but the displayed text is compared as it is, so
// an empty key would match a view that shows nothing. findAll() turns empty keys away for that
// reason.
bool matches(const View& v, const std::string& key) {
    return (!v.outletName().empty() && v.outletName() == key) ||
           (!v.accessibilityLabel().empty() && v.accessibilityLabel() == key) || v.displayedText() == key;
}
}  // namespace

std::vector<std::shared_ptr<View>> Driver::visibleViews() {
    // Comes before the walk, so the views are taken as layout leaves them.
    layout();
    std::vector<std::shared_ptr<View>> out;
    for (auto& l : layers()) collect(l, out);
    return out;
}

std::vector<std::shared_ptr<View>> Driver::findAll(const std::string& key) {
    std::vector<std::shared_ptr<View>> out;
    if (key.empty()) return out;
    for (auto& v : visibleViews())
        if (matches(*v, key)) out.push_back(v);
    return out;
}

std::shared_ptr<View> Driver::find(const std::string& key) {
    auto all = findAll(key);
    // A parent is listed before its children, so a container that shows the same text wins over
    // the label inside it.
    return all.empty() ? nullptr : all.front();
}

std::string Driver::text(const std::string& key) {
    auto v = find(key);
    if (!v) return {};
    // A text field answers with text() in place of displayedText(). An unknown key gives an empty
    // string, the same answer as a view without text.
    if (auto* f = dynamic_cast<TextField*>(v.get())) return f->text();
    return v->displayedText();
}

std::vector<std::string> Driver::visibleTexts() {
    std::vector<std::string> out;
    for (auto& v : visibleViews()) {
        if (dynamic_cast<TableViewCell*>(v.get())) continue;  // its labels speak for it
        if (auto t = v->displayedText(); !t.empty()) out.push_back(t);
    }
    return out;
}

std::string Driver::title() {
    for (auto& v : visibleViews())
        if (auto* bar = dynamic_cast<NavigationBar*>(v.get())) return bar->titleLabel()->text();
    return {};
}

AlertView* Driver::alert() {
    auto& subs = window().subviews();
    // Searched from the front, so with several alerts the one on top is returned. Only the
    // window's direct subviews are looked at.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* a = dynamic_cast<AlertView*>(it->get())) return a;
    return nullptr;
}

ActionSheet* Driver::sheet() {
    auto& subs = window().subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* s = dynamic_cast<ActionSheet*>(it->get())) return s;
    return nullptr;
}

bool Driver::popoverVisible() {
    for (auto& [v, level] : window().overlays())
        if (level == OverlayLevel::Popover) return true;
    return false;
}

bool Driver::tap(const std::string& key) {
    auto v = find(key);
    return v && tap(*v);
}

// Offers the tap in a fixed order: the nearest enabled control, then tap gestures, then the table
// row or the first view whose tap() accepts it. A view anywhere on the way up with interaction
// turned off stops it before all of these.
bool Driver::tap(View& view) {
    layout();
    // Keeps the view alive to the end, since an action may remove it while the loops below still
    // climb from it.
    auto keep = view.weak_from_this().lock();
    for (View* p = &view; p; p = p->superview())
        if (!p->isUserInteractionEnabled()) return false;
    // A control takes its own taps, before any gesture of the views around it.
    for (View* p = &view; p; p = p->superview())
        if (auto* control = dynamic_cast<Control*>(p); control && control->isEnabled()) return control->tap();
    // Tap gestures on the way up; one that cancels touches keeps the tap from rows and the rest.
    bool fired = false, cancels = false;
    // Fires the gestures of each view on the way up, not just the nearest. The call stands before
    // "|| fired" so that an earlier success does not skip it.
    for (View* p = &view; p; p = p->superview()) fired = p->fireTapGestures(&cancels) || fired;
    if (fired && cancels) return true;
    for (View* p = &view; p; p = p->superview()) {
        // A cell that has a row ends the climb even if tapRow() answers false; the answer then
        // depends on whether a gesture fired.
        if (dynamic_cast<TableViewCell*>(p))
            if (auto row = rowOf(*p)) return row->table->tapRow(row->indexPath) || fired;
        // Backdrops of popovers and sheets react to taps on themselves only, not inside the panel.
        if (p != &view && (p->kind() == ViewKind::Popover || p->kind() == ViewKind::Sheet)) break;
        if (p->tap()) return true;
    }
    return fired;
}

bool Driver::pressKey(const std::string& key) {
    layout();
    for (auto& v : visibleViews())
        if (auto* button = dynamic_cast<Button*>(v.get()); button && button->isEnabled() && button->pressWithKey(key))
            return true;
    return false;
}

bool Driver::back() {
    // Skips bars whose back button is hidden. The press goes through tap(), so interaction turned
    // off above the button still stops it.
    for (auto& v : visibleViews())
        if (auto* bar = dynamic_cast<NavigationBar*>(v.get()); bar && !bar->backButton()->isHidden())
            return tap(*bar->backButton());
    return false;
}

bool Driver::type(const std::string& key, const std::string& text) {
    auto v = find(key);
    TextInput* input = v ? textInputOf(*v) : nullptr;
    if (!input) return false;
    // Typing nothing edits the input to the text it already holds, so the input itself gives the
    // answer.
    if (text.empty()) return input->editTo(input->text());
    // Character by character, as a keyboard sends them.
    bool all = true;
    for (std::size_t i = 0, n = 1; i < text.size(); i += n) {
        // Takes in the UTF-8 bytes of the form 10xxxxxx that continue a character. For "é", bytes
        // C3 A9, the test gives A9 & C0 = 80, so n becomes 2 and both bytes go in one insert.
        n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        // The insert comes before "&& all", so a refused character makes the answer false but the
        // rest are still typed.
        all = input->insertText(text.substr(i, n)) && all;
    }
    return all;
}

bool Driver::clearText(const std::string& key) {
    auto v = find(key);
    return v && editText(*v, "");
}

bool Driver::pressReturn(const std::string& key) {
    auto v = find(key);
    // Inputs other than a TextField have no return key here and answer false.
    auto* field = v ? dynamic_cast<TextField*>(textInputOf(*v)) : nullptr;
    if (!field) return false;
    field->pressReturn();
    return true;
}

bool Driver::editText(View& view, const std::string& newText) {
    TextInput* input = textInputOf(view);
    return input && input->editTo(newText);
}

bool Driver::editText(View& view, const std::string& base, const std::string& newText) {
    TextInput* input = textInputOf(view);
    return input && input->editFrom(base, newText);
}

TableView* Driver::table() {
    for (auto& v : visibleViews())
        if (auto* t = dynamic_cast<TableView*>(v.get())) return t;
    return nullptr;
}

TableViewCell* Driver::cell(const std::string& text) {
    for (auto& v : visibleViews()) {
        auto* c = dynamic_cast<TableViewCell*>(v.get());
        if (!c) continue;
        if (matches(*c, text)) return c;
        // Tried after the cell's own name, label and text, so a cell can also be found by its
        // detail line.
        auto detail = c->detailTextLabel();
        if (detail && detail->text() == text) return c;
    }
    return nullptr;
}

bool Driver::selectRow(const std::string& text) {
    TableViewCell* c = cell(text);
    // Goes through tap(), so interaction flags and gestures around the cell count. The overload
    // for an index path asks the table directly.
    return c && tap(*c);
}

bool Driver::selectRow(IndexPath ip) {
    TableView* t = table();
    return t && t->tapRow(ip);
}

bool Driver::swipeToDelete(const std::string& rowText) {
    TableViewCell* c = cell(rowText);
    auto row = c ? rowOf(*c) : std::nullopt;
    if (!row) return false;
    TableView* t = row->table;
    // A table in editing mode deletes without a swipe; otherwise the swipe must be accepted before
    // the deletion is committed.
    if (t->isEditing()) return t->commitDelete(row->indexPath);
    return t->swipeRow(row->indexPath) && t->commitDelete(row->indexPath);
}

namespace {
// Presses the button of the alert or sheet showing `title`.
template <typename T>
bool pressPanelButton(T* owner, const std::string& title) {
    // A missing alert or sheet gives -1, the same as a title that no button shows.
    const int index = owner ? owner->panel().indexOfButton(title) : -1;
    if (index < 0) return false;
    owner->pressButton(index);
    return true;
}
}  // namespace

bool Driver::pressAlertButton(const std::string& title) { return pressPanelButton(alert(), title); }

bool Driver::pressSheetButton(const std::string& title) { return pressPanelButton(sheet(), title); }

bool Driver::tapOutside() {
    // A copy of the list, which keeps the tapped overlay alive if its tap takes it out of the
    // window.
    auto subs = window().subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto* s = dynamic_cast<ActionSheet*>(it->get())) return s->tap();
        if ((*it)->kind() == ViewKind::Popover) return (*it)->tap();
        // The frontmost of the three kinds decides, so an alert on top keeps a sheet or popover
        // beneath it from being dismissed.
        if (dynamic_cast<AlertView*>(it->get())) return false;
    }
    return false;
}

bool Driver::setSwitch(const std::string& key, bool on) {
    auto s = find<Switch>(key);
    if (!s) return false;
    // Taps only when the state differs, so asking for the present state succeeds without sending
    // any action.
    if (s->isOn() != on) return s->tap();
    return true;
}

bool Driver::selectSegment(const std::string& key, int index) {
    auto s = find<SegmentedControl>(key);
    // Checked before choosing: with three segments, only 0 to 2 get through.
    if (!s || index < 0 || index >= s->numberOfSegments()) return false;
    s->choose(index);
    return true;
}

bool Driver::slide(const std::string& key, double value) {
    auto s = find<Slider>(key);
    if (!s) return false;
    s->slide(value);
    return true;
}

bool Driver::pickDate(const std::string& key, double secondsSince1970) {
    auto p = find<DatePicker>(key);
    if (!p) return false;
    p->pick(secondsSince1970);
    return true;
}

bool Driver::pickRow(const std::string& key, int row, int component) {
    auto p = find<PickerView>(key);
    // The row must exist in the given component, so an empty component refuses every row.
    if (!p || row < 0 || row >= p->numberOfRowsInComponent(component)) return false;
    p->pick(row, component);
    return true;
}

namespace {
// Climbs to the nearest view that has enabled recognizers of type G and returns all of that
// view's, without adding those of views further up. The shared pointers keep them alive while
// their handlers run.
template <typename G>
std::vector<std::shared_ptr<G>> gesturesUp(View& v) {
    for (View* p = &v; p; p = p->superview()) {
        std::vector<std::shared_ptr<G>> found;
        for (auto& g : p->gestureRecognizers())
            if (auto t = std::dynamic_pointer_cast<G>(g); t && t->isEnabled()) found.push_back(t);
        if (!found.empty()) return found;
    }
    return {};
}
}  // namespace

bool Driver::pan(const std::string& key, double dx, double dy) {
    auto v = find(key);
    return v && pan(*v, dx, dy);
}

bool Driver::pan(View& view, double dx, double dy) {
    auto gestures = gesturesUp<PanGestureRecognizer>(view);
    for (auto& g : gestures) {
        // Plays a whole pan: it begins with no movement, changes by the full distance in one step
        // and ends at zero velocity, so a handler that reads the velocity sees no fling.
        g->setTranslation({0, 0});
        g->fire(GestureState::Began);
        g->setTranslation({dx, dy});
        g->fire(GestureState::Changed);
        g->setVelocity({0, 0});
        g->fire(GestureState::Ended);
    }
    return !gestures.empty();
}

bool Driver::swipe(const std::string& key, SwipeDirection direction) {
    auto v = find(key);
    return v && swipe(*v, direction);
}

namespace {
// The row of the cell `view` stands in, offered its delete button; false when it cannot be deleted.
bool swipeRowOf(View& view) {
    auto row = rowOf(view);
    return row && row->table->swipeRow(row->indexPath);
}

bool fireSwipeGestures(View& view, SwipeDirection direction) {
    bool any = false;
    for (auto& g : gesturesUp<SwipeGestureRecognizer>(view))
        if (g->direction() == direction) {
            g->fire(GestureState::Ended);
            any = true;
        }
    return any;
}
}  // namespace

bool Driver::swipe(View& view, SwipeDirection direction) {
    // A left swipe over a table row offers its delete button.
    if (direction == SwipeDirection::Left && swipeRowOf(view)) return true;
    // Also reached when a left swipe meets a row that cannot be deleted.
    return fireSwipeGestures(view, direction);
}

// Turns one finger movement into a single reaction, tried in order: the row's delete button for a
// left drag, then a pan, then a swipe in the main direction.
bool Driver::drag(View& view, double dx, double dy) {
    bool blocked = false;  // an open side menu takes every touch of the front screen
    // One enabled tap recognizer that cancels touches, anywhere on the way up, rules out the row's
    // delete button; pans and swipes are still tried.
    for (View* p = &view; p; p = p->superview())
        for (auto& g : p->gestureRecognizers())
            if (auto* t = dynamic_cast<TapGestureRecognizer*>(g.get());
                t && t->isEnabled() && t->cancelsTouchesInView())
                blocked = true;
    // Picks the longer axis: (-40, 10) is horizontal and goes left, while a tie such as (10, 10)
    // counts as vertical and goes down.
    const bool horizontal = std::abs(dx) > std::abs(dy);
    if (!blocked && horizontal && dx < 0 && swipeRowOf(view)) return true;
    // A pan recognizer anywhere above takes the drag, even if a swipe recognizer is nearer.
    if (!gesturesUp<PanGestureRecognizer>(view).empty()) return pan(view, dx, dy);
    return fireSwipeGestures(view, horizontal ? (dx < 0 ? SwipeDirection::Left : SwipeDirection::Right)
                                              : (dy < 0 ? SwipeDirection::Up : SwipeDirection::Down));
}

bool Driver::longPress(const std::string& key) {
    auto v = find(key);
    return v && longPress(*v);
}

bool Driver::longPress(View& view) {
    auto gestures = gesturesUp<LongPressGestureRecognizer>(view);
    for (auto& g : gestures) {
        // Both states are sent at once, with no waiting on the run loop between them.
        g->fire(GestureState::Began);
        g->fire(GestureState::Ended);
    }
    return !gestures.empty();
}

bool Driver::upload(std::vector<std::uint8_t> bytes, std::string mimeType) {
    for (auto& v : visibleViews())
        if (auto* picker = imagePickerOf(*v)) {
            // The bytes are moved out, so the loop must return here and not offer them to a second
            // picker.
            picker->pick(std::move(bytes), std::move(mimeType));
            return true;
        }
    return false;
}

void Driver::drain() { fnd::RunLoop::main().runUntilIdle(); }

void Driver::advance(double seconds) { fnd::RunLoop::main().advance(seconds); }

void Driver::enterBackground() { Application::shared().enterBackground(); }

void Driver::becomeActive() { Application::shared().becomeActive(); }

}  // namespace ui
