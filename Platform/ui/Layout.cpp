/*
 * Turns a layout, given as JSON or as a registered builder, into a tree of views tied to its
 * owner. load() picks the source by name, and build() makes one view per entry: it looks the class
 * up in a table, lets that row make the view, applies the keys common to all classes, then
 * recurses into the subviews. Mistakes from every step go through Layout::problem, which logs and,
 * in strict mode, throws. The strict flag, the name being loaded and the two registries are shared
 * by the whole process and have no locking here, so calls must not overlap between threads.
 */
#include "Platform/ui/Layout.h"

#include <algorithm>
#include <map>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/ProgressView.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Slider.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

namespace ui {

namespace {

bool strict = false;
// The layout being loaded, for the messages.
std::string loading;

// The map is made on the first call, so a registration that runs during static initialisation
// finds it ready whatever the order of the source files.
std::map<std::string, Layout::Builder>& builders() {
    static std::map<std::string, Layout::Builder> b;
    return b;
}

std::string layoutPath(const std::string& name) { return fnd::Files::resourcePath("layouts/" + name + ".json"); }

// Takes exactly four numbers: x, y, width, height. Anything else, an absent key included, gives a
// default Rect without a message.
Rect rectOf(const fnd::Value& v) {
    const auto* l = v.list();
    if (!l || l->size() != 4) return {};
    return {(*l)[0].asReal(), (*l)[1].asReal(), (*l)[2].asReal(), (*l)[3].asReal()};
}

// Looks a word up in a table of names. An absent value quietly gives the fallback; an unknown word
// is reported first, so the fallback is returned only when strict mode is off. Matching is exact,
// so "Center" does not find "center".
template <typename T>
T named(const std::map<std::string, T>& names, const fnd::Value& v, T fallback, const Layout::Entry& entry) {
    if (v.isNull()) return fallback;
    auto it = names.find(v.asString());
    if (it != names.end()) return it->second;
    entry.problem("unknown value \"" + v.asString() + "\"");
    return fallback;
}

// Combines the listed flags: ["flexibleWidth", "flexibleHeight"] gives both bits. An unknown name
// is reported and adds nothing, and a value that is not a list gives 0.
unsigned maskOf(const fnd::Value& v, const Layout::Entry& entry) {
    static const std::map<std::string, unsigned> names{
        {"flexibleLeftMargin", FlexibleLeftMargin},   {"flexibleWidth", FlexibleWidth},
        {"flexibleRightMargin", FlexibleRightMargin}, {"flexibleTopMargin", FlexibleTopMargin},
        {"flexibleHeight", FlexibleHeight},           {"flexibleBottomMargin", FlexibleBottomMargin}};
    unsigned mask = 0;
    if (const auto* l = v.list())
        for (auto& n : *l) mask |= named(names, n, 0u, entry);
    return mask;
}

using Entry = Layout::Entry;

// One row per class: the keys its maker reads, and the maker. The two must be changed together,
// since build() reports any key that is neither in the row nor a common one. Makers mostly set a
// property only when its key is present, so the view's own default stands otherwise. The common
// keys, apart from "frame", are left to build().
std::map<std::string, Layout::ViewClass>& viewClasses() {
    static std::map<std::string, Layout::ViewClass> classes{
        {"View", {{}, [](const Entry& e) { return std::make_shared<View>(e.frame()); }}},
        {"Label",
         {{"text", "font", "textColor", "alignment", "lines"},
          [](const Entry& e) {
              auto v = std::make_shared<Label>(e.frame(), e.text("text"));
              v->setFont(e.font(v->font()));
              if (e.has("textColor")) v->setTextColor(e.color("textColor"));
              v->setTextAlignment(e.alignment(v->textAlignment()));
              if (e.has("lines")) v->setNumberOfLines(static_cast<int>(e["lines"].asInt()));
              return v;
          }}},
        {"Button",
         {{"type", "title", "image", "backgroundImage", "titleColor", "font", "action"},
          [](const Entry& e) {
              static const std::map<std::string, ButtonType> types{{"system", ButtonType::System},
                                                                   {"custom", ButtonType::Custom},
                                                                   {"info", ButtonType::InfoLight},
                                                                   {"add", ButtonType::ContactAdd}};
              auto v = std::make_shared<Button>(named(types, e["type"], ButtonType::System, e), e.frame());
              if (e.has("title")) v->setTitle(e.text("title"));
              if (e.has("image")) v->setImage(Image::named(e["image"].asString()));
              if (e.has("backgroundImage")) v->setBackgroundImage(Image::named(e["backgroundImage"].asString()));
              if (e.has("titleColor")) v->setTitleColor(e.color("titleColor"));
              v->setFont(e.font(v->font()));
              // A button fires its action on a tap; the other controls in this table pass true and
              // fire it when their value changes.
              e.bindAction(*v, false);
              return v;
          }}},
        {"TextField",
         {Layout::textFieldKeys(),
          [](const Entry& e) { return Layout::buildTextField(e, std::make_shared<TextField>(e.frame())); }}},
        {"TextView",
         {{"text", "font", "editable", "delegate"},
          [](const Entry& e) {
              auto v = std::make_shared<TextView>(e.frame());
              v->setText(e.text("text"));
              v->setFont(e.font(v->font()));
              if (e.has("editable")) v->setEditable(e["editable"].asBool());
              if (auto* d = e.ownerAs<TextViewDelegate>()) v->setDelegate(d);
              return v;
          }}},
        {"Switch",
         {{"on", "action"},
          [](const Entry& e) {
              auto v = std::make_shared<Switch>(e.frame());
              v->setOn(e["on"].asBool());
              e.bindAction(*v, true);
              return v;
          }}},
        {"SegmentedControl",
         {{"items", "selected", "action"},
          [](const Entry& e) {
              std::vector<std::string> items;
              // The items are wordings, so each is localised here, as Entry::text does for single
              // strings.
              if (const auto* l = e["items"].list())
                  for (auto& i : *l) items.push_back(L(i.asString()));
              auto v = std::make_shared<SegmentedControl>(items, e.frame());
              if (e.has("selected")) v->setSelectedSegmentIndex(static_cast<int>(e["selected"].asInt()));
              e.bindAction(*v, true);
              return v;
          }}},
        {"Slider",
         {{"min", "max", "value", "action"},
          [](const Entry& e) {
              auto v = std::make_shared<Slider>(e.frame());
              // The limits go in before the value, so setValue runs with the entry's own range in
              // place.
              if (e.has("min")) v->setMinimumValue(e["min"].asReal());
              if (e.has("max")) v->setMaximumValue(e["max"].asReal());
              v->setValue(e["value"].asReal());
              e.bindAction(*v, true);
              return v;
          }}},
        {"DatePicker",
         {{"mode", "action"},
          [](const Entry& e) {
              static const std::map<std::string, DatePickerMode> modes{{"date", DatePickerMode::Date},
                                                                       {"time", DatePickerMode::Time},
                                                                       {"dateAndTime", DatePickerMode::DateAndTime}};
              auto v = std::make_shared<DatePicker>(e.frame());
              v->setMode(named(modes, e["mode"], DatePickerMode::DateAndTime, e));
              e.bindAction(*v, true);
              return v;
          }}},
        {"PickerView",
         {{"delegate"},
          [](const Entry& e) {
              auto v = std::make_shared<PickerView>(e.frame());
              // The single key "delegate" fills both roles, so an owner named there has to
              // implement both interfaces; each one it lacks is reported separately. TableView
              // below works the same way.
              if (auto* d = e.ownerAs<PickerViewDataSource>()) v->setDataSource(d);
              if (auto* d = e.ownerAs<PickerViewDelegate>()) v->setDelegate(d);
              return v;
          }}},
        {"ImageView",
         {{"image"},
          [](const Entry& e) {
              auto v = std::make_shared<ImageView>(e.frame());
              if (e.has("image")) v->setImage(Image::named(e["image"].asString()));
              return v;
          }}},
        {"ActivityIndicatorView",
         {{},
          [](const Entry& e) {
              return std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray, e.frame());
          }}},
        {"ProgressView", {{}, [](const Entry& e) { return std::make_shared<ProgressView>(e.frame()); }}},
        {"WebView",
         {{"delegate"},
          [](const Entry& e) {
              auto v = std::make_shared<WebView>(e.frame());
              if (auto* d = e.ownerAs<WebViewDelegate>()) v->setDelegate(d);
              return v;
          }}},
        {"SearchBar",
         {{"placeholder", "delegate"},
          [](const Entry& e) {
              auto v = std::make_shared<SearchBar>(e.frame());
              if (e.has("placeholder")) v->setPlaceholder(e.text("placeholder"));
              if (auto* d = e.ownerAs<SearchBarDelegate>()) v->setDelegate(d);
              return v;
          }}},
        {"Toolbar", {{}, [](const Entry& e) { return std::make_shared<Toolbar>(e.frame()); }}},
        {"ScrollView",
         {{"contentSize"},
          [](const Entry& e) {
              auto v = std::make_shared<ScrollView>(e.frame());
              // The size is read through rectOf, so it is written as four numbers of which the
              // first two are dropped: [0, 0, 320, 800] gives a content size of 320 by 800.
              const Rect content = rectOf(e["contentSize"]);
              v->setContentSize({content.width, content.height});
              return v;
          }}},
        {"TableView",
         {{"style", "delegate"},
          [](const Entry& e) {
              static const std::map<std::string, TableViewStyle> styles{{"plain", TableViewStyle::Plain},
                                                                        {"grouped", TableViewStyle::Grouped}};
              auto v = std::make_shared<TableView>(e.frame(), named(styles, e["style"], TableViewStyle::Plain, e));
              if (auto* d = e.ownerAs<TableViewDataSource>()) v->setDataSource(d);
              if (auto* d = e.ownerAs<TableViewDelegate>()) v->setDelegate(d);
              return v;
          }}},
    };
    return classes;
}

// Keys accepted on every entry whatever its class. A key added here also needs its handling in
// build(), or it would be accepted and have no effect.
const std::set<std::string>& commonKeys() {
    static const std::set<std::string> keys{
        "class",        "frame",        "backgroundColor",    "tag",    "hidden",  "alpha",
        "cornerRadius", "autoresizing", "accessibilityLabel", "outlet", "subviews"};
    return keys;
}

// Names an entry in messages by class and outlet, such as TextField "name". A missing class reads
// as View, the same default build() uses.
std::string describeEntry(const fnd::Value& d) {
    std::string s = d["class"].asString().empty() ? "View" : d["class"].asString();
    if (d.contains("outlet")) s += " \"" + d["outlet"].asString() + "\"";
    return s;
}

}  // namespace

Rect Layout::Entry::frame() const { return rectOf(d_["frame"]); }

std::string Layout::Entry::text(const std::string& key) const {
    // Texts in layouts are English wordings, shown localised.
    return d_.contains(key) ? L(d_[key].asString()) : std::string();
}

// A bare number gives the system font of that size and drops the fallback altogether. An object
// changes only the parts it names: on a new label, whose font is the system one at 17, {"bold":
// true} keeps the size 17. Any other value leaves the fallback as it is.
Font Layout::Entry::font(Font fallback) const {
    const fnd::Value& v = d_["font"];
    if (v.isNumber()) return Font::system(v.asReal());
    if (!v.isDict()) return fallback;
    for (const auto& [key, value] : *v.dict())
        if (key != "size" && key != "bold" && key != "name") problem("unknown font key \"" + key + "\"");
    Font f = fallback;
    if (v.contains("size")) f.size = v["size"].asReal();
    if (v.contains("bold")) f.bold = v["bold"].asBool();
    if (v.contains("name")) f.name = v["name"].asString();
    return f;
}

TextAlignment Layout::Entry::alignment(TextAlignment fallback) const {
    static const std::map<std::string, TextAlignment> names{
        {"left", TextAlignment::Left}, {"center", TextAlignment::Center}, {"right", TextAlignment::Right}};
    return named(names, d_["alignment"], fallback, *this);
}

Color Layout::Entry::color(const std::string& key) const { return parseColor(d_[key]); }

// Does nothing without an owner or an "action" key. The handler is looked up once here, only to
// report a missing one, and again at each event, so the control follows whatever the owner has
// under that name at that moment and stays silent if there is none. The closure keeps a plain
// pointer to the owner, which must therefore outlive any event the control can still send.
void Layout::Entry::bindAction(Control& control, bool valueChanged) const {
    if (!owner_ || !d_.contains("action")) return;
    const std::string name = d_["action"].asString();
    if (!owner_->actionNamed(name)) problem("action \"" + name + "\" has no handler in the owner");
    control.addTarget(
        [owner = owner_, name](Control& sender) {
            if (const auto* a = owner->actionNamed(name)) (*a)(sender);
        },
        valueChanged ? ControlEvent::ValueChanged : ControlEvent::TouchUpInside);
}

void Layout::Entry::problem(const std::string& what) const { Layout::problem(describeEntry(d_) + ": " + what); }

// Registering a name again replaces its row, the built-in classes included. Don't do this from
// inside a maker for its own class, since that would overwrite the function being run.
void Layout::registerViewClass(const std::string& name, ViewClass viewClass) {
    viewClasses()[name] = std::move(viewClass);
}

const std::set<std::string>& Layout::textFieldKeys() {
    static const std::set<std::string> keys{
        "text",     "placeholder",          "secure",   "font",       "alignment", "textColor", "border",
        "keyboard", "clearsOnBeginEditing", "delegate", "takesTyping"};
    return keys;
}

// Fills in a field the caller has already made, so a class derived from TextField gets the same
// keys as the plain one. "text" is content and is taken as written, while "placeholder" is a
// wording and is localised.
std::shared_ptr<View> Layout::buildTextField(const Entry& e, std::shared_ptr<TextField> v) {
    static const std::map<std::string, BorderStyle> borders{
        {"none", BorderStyle::None}, {"rounded", BorderStyle::RoundedRect}, {"line", BorderStyle::Line}};
    static const std::map<std::string, KeyboardType> keyboards{{"default", KeyboardType::Default},
                                                               {"number", KeyboardType::NumberPad},
                                                               {"decimal", KeyboardType::DecimalPad},
                                                               {"email", KeyboardType::EmailAddress},
                                                               {"url", KeyboardType::URL}};
    v->setText(e["text"].asString());
    v->setPlaceholder(e.text("placeholder"));
    v->setSecureTextEntry(e["secure"].asBool());
    v->setFont(e.font(v->font()));
    v->setTextAlignment(e.alignment(v->textAlignment()));
    if (e.has("textColor")) v->setTextColor(e.color("textColor"));
    v->setBorderStyle(named(borders, e["border"], BorderStyle::None, e));
    v->setKeyboardType(named(keyboards, e["keyboard"], KeyboardType::Default, e));
    v->setClearsOnBeginEditing(e["clearsOnBeginEditing"].asBool());
    // Not the last word: once the parent has all its children, leavePickedFieldsUntyped turns
    // typing off for a field under a button, even if the entry says true.
    if (e.has("takesTyping")) v->setTakesTyping(e["takesTyping"].asBool());
    if (auto* d = e.ownerAs<TextFieldDelegate>()) v->setDelegate(d);
    return v;
}

void Layout::registerBuilder(const std::string& name, Builder builder) { builders()[name] = std::move(builder); }

void Layout::setStrict(bool on) { strict = on; }
bool Layout::isStrict() { return strict; }

// Logs before throwing, so the message is in the log in both modes. Outside strict mode it
// returns, and each caller must then go on with a usable fallback or give up by itself. "(code)"
// stands in when no load() is running, as when build() is called directly.
void Layout::problem(const std::string& message) {
    const std::string line = "Layout " + (loading.empty() ? std::string("(code)") : loading) + ": " + message;
    fnd::logf("%@", line);
    if (strict) throw LayoutError(line);
}

// For the base "edit", a tablet gets "edit_iPad" if a builder or a file of that name exists, else
// "edit". A tablet does not try the "_iP6" variant. Plain phones have no suffix and skip the
// lookup.
std::string Layout::forDevice(const std::string& base) {
    const char* suffix = Device::kind() == DeviceKind::Tablet       ? "_iPad"
                         : Device::kind() == DeviceKind::LargePhone ? "_iP6"
                                                                    : nullptr;
    if (suffix && exists(base + suffix)) return base + suffix;
    return base;
}

// Trusts the caller's names and does not check that they exist. The return after the switch covers
// a kind outside the three cases.
std::string Layout::forDevice(const std::string& phone, const std::string& largePhone, const std::string& tablet) {
    switch (Device::kind()) {
        case DeviceKind::Phone:
            return phone;
        case DeviceKind::LargePhone:
            return largePhone;
        case DeviceKind::Tablet:
            return tablet;
    }
    return phone;
}

bool Layout::exists(const std::string& name) { return builders().count(name) || fnd::Files::exists(layoutPath(name)); }

// "#efeff4" gives 239, 239, 244 with alpha 1. In the nine-character form the last pair is the
// alpha, scaled from 0..255: "#ff000080" gives 128 / 255, about 0.5. In a list the alpha is
// already a fraction and is passed on as it is. A short list, a wrong length or a missing "#"
// gives a default Color, with no message.
Color Layout::parseColor(const fnd::Value& v) {
    if (const auto* l = v.list()) {
        if (l->size() < 3) return {};
        return Color::rgb(static_cast<int>((*l)[0].asInt()), static_cast<int>((*l)[1].asInt()),
                          static_cast<int>((*l)[2].asInt()), l->size() > 3 ? (*l)[3].asReal() : 1.0);
    }
    const std::string s = v.asString();
    if (s.size() != 7 && s.size() != 9) return {};
    if (s[0] != '#') return {};
    auto hex = [&](std::size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16); };
    // std::stoi throws when a pair does not start with a number, as in "#zz0000"; catching it
    // gives the same default Color as the other malformed strings.
    try {
        return Color::rgb(hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) / 255.0 : 1.0);
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// A field laid under a button is a picked one: a tap on it reaches the button, which opens the
// picker or the amount pad that fills the field, so no typing may reach the field either.
void leavePickedFieldsUntyped(View& container) {
    const auto& subs = container.subviews();
    for (std::size_t i = 0; i < subs.size(); ++i) {
        auto* field = dynamic_cast<TextField*>(subs[i].get());
        if (!field) continue;
        // Only the middle of the field is tested, so a small button at one end does not count. A
        // field at [20, 20, 280, 31] has its middle at (160, 35.5): a button with the same frame
        // covers it, one at [270, 20, 30, 31] does not. Both are children of the same container,
        // so their frames can be compared directly.
        const Point middle = field->center();
        // Later siblings lie above earlier ones, so the search starts just after the field. A
        // button listed before the field is underneath it and leaves it open to typing.
        const bool covered =
            std::any_of(subs.begin() + static_cast<std::ptrdiff_t>(i) + 1, subs.end(), [&](const auto& above) {
                return dynamic_cast<const Button*>(above.get()) && above->frame().contains(middle);
            });
        if (covered) field->setTakesTyping(false);
    }
}

}  // namespace

// Builds the view of one entry and, by recursion, everything below it. The owner may be null:
// outlets are then only named on the view, and actions and delegates are left unconnected. Outside
// strict mode a mistake inside an entry still yields a view; an entry that is not an object yields
// nullptr.
std::shared_ptr<View> Layout::build(const fnd::Value& d, ViewController* owner) {
    if (!d.isDict()) {
        problem("an entry is not an object");
        return nullptr;
    }
    const Entry entry(d, owner);
    const std::string cls = d["class"].asString().empty() ? "View" : d["class"].asString();
    auto found = viewClasses().find(cls);
    // With strict mode off, an unknown class falls back to the View row. That row has no keys of
    // its own, so the entry's class-specific keys, such as "text", are then reported as unknown
    // too.
    if (found == viewClasses().end()) entry.problem("unknown class; drawn as a plain view");
    // A reference into the map, which stays valid when other classes are added, as std::map does
    // not move its elements.
    const ViewClass& viewClass = found != viewClasses().end() ? found->second : viewClasses().at("View");
    for (const auto& [key, value] : *d.dict())
        if (!commonKeys().count(key) && !viewClass.keys.count(key)) entry.problem("unknown key \"" + key + "\"");
    auto v = viewClass.make(entry);
    // The common keys are applied after the maker has run, so they win over anything it set. Each
    // is guarded by contains(), which leaves the view's own value alone when the key is absent.
    if (d.contains("backgroundColor")) v->setBackgroundColor(parseColor(d["backgroundColor"]));
    if (d.contains("tag")) v->setTag(static_cast<int>(d["tag"].asInt()));
    if (d.contains("hidden")) v->setHidden(d["hidden"].asBool());
    if (d.contains("alpha")) v->setAlpha(d["alpha"].asReal());
    if (d.contains("cornerRadius")) v->setCornerRadius(d["cornerRadius"].asReal());
    if (d.contains("autoresizing")) v->setAutoresizingMask(maskOf(d["autoresizing"], entry));
    if (d.contains("accessibilityLabel")) v->setAccessibilityLabel(d["accessibilityLabel"].asString());
    if (d.contains("outlet")) {
        const std::string name = d["outlet"].asString();
        v->setOutletName(name);
        // The owner accepts or refuses the view by name and type. A refusal is only reported, and
        // outside strict mode the view still joins the tree.
        if (owner && !owner->bindOutlet(name, v)) entry.problem("the owner has no outlet of that name and type");
    }
    // Each child is complete, with its own subviews and outlets, before it is added. List order
    // becomes the order of the subviews, later ones on top. A child that could not be built is
    // left out and its siblings go on.
    if (const auto* subs = d["subviews"].list())
        for (auto& s : *subs)
            if (auto child = build(s, owner)) v->addSubview(child);
    // Has to wait until all children are added, since it compares siblings and their order. It
    // looks at direct children only; deeper levels were handled by their own build() calls.
    leavePickedFieldsUntyped(*v);
    return v;
}

namespace {
// A registered builder is tried first, so the file is not read when both exist. A missing file and
// one that does not parse are reported apart, and both end in nullptr outside strict mode.
std::shared_ptr<View> buildNamed(const std::string& name, ViewController& owner) {
    if (auto it = builders().find(name); it != builders().end()) return it->second(owner);
    auto text = fnd::Files::read(layoutPath(name));
    if (!text) {
        Layout::problem("no such layout");
        return nullptr;
    }
    auto parsed = fnd::Value::fromJson(*text);
    if (!parsed) {
        Layout::problem("does not parse");
        return nullptr;
    }
    return Layout::build(*parsed, &owner);
}
}  // namespace

std::shared_ptr<View> Layout::load(const std::string& name, ViewController& owner) {
    // Sets the name used in messages and puts the previous one back on every way out, including a
    // LayoutError. If a builder loads a second layout, messages carry the inner name during that
    // load and the outer one again afterwards.
    struct Loading {
        // This initialiser runs before the constructor body, so it saves the old name before the
        // body replaces it.
        std::string outer = loading;
        explicit Loading(const std::string& name) { loading = name; }
        ~Loading() { loading = outer; }
    } scope(name);
    auto view = buildNamed(name, owner);
    // Checked once the whole tree is built, since any entry may bind an outlet. A failed load
    // skips it: its cause is already reported, and listing every outlet would only bury that.
    if (view)
        for (const auto& outlet : owner.unboundOutlets())
            problem("outlet \"" + outlet + "\" of the owner is left unbound");
    return view;
}

}  // namespace ui
