/*
 * Checks how JSON layouts become views: binding outlets, actions and delegates to the owner,
 * reporting mistakes, and choosing a variant for the device. The tests register a layout under a
 * name or write it as a file, make a `Form` with that name, and load its view, which is when the
 * layout is built. In strict mode a mistake throws `LayoutError`; otherwise the rest of the layout
 * still loads. Strict mode, the resources directory and the device kind are shared settings, so
 * tests change them before the view loads.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Files.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/TextField.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

// A form with two outlets and one action; it is the delegate of text fields only.
class Form : public ViewController, public TextFieldDelegate {
public:
    // Outlets and the action are declared here, before the view is loaded, because the layout
    // looks them up by name while it is built. Loading then fills `name` and `status`.
    explicit Form(std::string layout) : ViewController(std::move(layout)) {
        outlet("name", name);
        outlet("status", status);
        // The handler reads the two members when it runs, not when it is declared, so both must be
        // bound by the time the button is tapped.
        action("save", [this](View&) { status->setText("Saved " + name->text()); });
    }
    std::shared_ptr<TextField> name;
    std::shared_ptr<Label> status;
};

// The form's layout with `extra` entries added to its subviews ("" for none) and `nameEntry` in
// place of the name field.
std::string formLayout(const std::string& nameEntry, const std::string& extra = "") {
    // `extra` goes last in the subviews, so a button passed there lies above the name field. The
    // comma is added with it, since a trailing comma would break the JSON.
    return R"({"class": "View", "frame": [0, 0, 320, 400], "subviews": [)" + nameEntry +
           R"(, {"class": "Label", "outlet": "status", "frame": [20, 60, 280, 20], "font": {"size": 13, "bold": true}},
              {"class": "Button", "title": "Save", "frame": [20, 90, 80, 44], "action": "save"})" +
           (extra.empty() ? "" : ", " + extra) + "]}";
}

// The "owner" delegate works because `Form` is a `TextFieldDelegate`; the same entry on a table
// view is one of the mistakes tested below.
const std::string kNameField =
    R"({"class": "TextField", "outlet": "name", "frame": [20, 20, 280, 31], "border": "rounded", "delegate": "owner"})";

// The builder keeps its own copy of the JSON because it runs later, when a screen loads. The text
// must parse, since the result is dereferenced. Registering a name again replaces its builder,
// which the loops below rely on.
void registerLayout(const std::string& name, const std::string& json) {
    Layout::registerBuilder(
        name, [json](ViewController& owner) { return Layout::build(*fnd::Value::fromJson(json), &owner); });
}

}  // namespace

class LayoutTest : public ScreenTest {};

TEST_F(LayoutTest, MistakesInALayoutFailInStrictMode) {
    // Each layout holds one mistake, and `message` is the part of the error text that names it, so
    // the wording around it may change.
    struct Case {
        const char* name;
        std::string layout;
        const char* message;
    } cases[] = {
        {"unknown class", formLayout(kNameField, R"({"class": "Lable"})"), "Lable: unknown class"},
        {"unknown key", formLayout(kNameField, R"({"class": "Label", "txet": "Hi"})"), "unknown key \"txet\""},
        {"key of another class", formLayout(kNameField, R"({"class": "Label", "placeholder": "Hi"})"),
         "unknown key \"placeholder\""},
        {"misspelt outlet", formLayout(R"({"class": "TextField", "outlet": "nmae"})"),
         "\"nmae\": the owner has no outlet"},
        {"outlet of the wrong class", formLayout(R"({"class": "Label", "outlet": "name"})"),
         "\"name\": the owner has no outlet of that name and type"},
        {"outlet left unbound", formLayout(R"({"class": "TextField"})"),
         "outlet \"name\" of the owner is left unbound"},
        {"action without handler", formLayout(kNameField, R"({"class": "Button", "action": "sav"})"),
         "action \"sav\" has no handler"},
        {"owner is not that delegate", formLayout(kNameField, R"({"class": "TableView", "delegate": "owner"})"),
         "the owner is not the delegate"},
        {"unknown value", formLayout(R"({"class": "TextField", "outlet": "name", "border": "round"})"),
         "unknown value \"round\""},
        {"unknown font key", formLayout(kNameField, R"({"class": "Label", "font": {"sise": 12}})"),
         "unknown font key \"sise\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registerLayout("Mistake", c.layout);
        auto form = std::make_shared<Form>("Mistake");
        try {
            // The constructor only stores the layout's name; the build, and so the error, comes
            // with this first call for the view.
            form->view();
            ADD_FAILURE() << "no error";
        } catch (const LayoutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // `rfind` with position 0 can match only at the start, so this checks that the error
            // begins with the layout's name.
            EXPECT_EQ(std::string(e.what()).rfind("Layout Mistake: ", 0), 0u) << e.what();
        }
    }
}

TEST_F(LayoutTest, AMissingOrBrokenLayoutFileFailsInStrictModeAndIsReplacedByAPlainViewOtherwise) {
    // Kept so the shared directory can be put back at the end, after the test has pointed it at
    // its own folder.
    const std::string resources = fnd::Files::resourcesDir();
    const std::string dir = fnd::Files::join(fnd::Files::tempDir(), "res");
    fnd::Files::createDirectory(dir + "/layouts");
    // The text stops after a key, so the file exists but does not parse, unlike "Missing", which
    // has no file at all.
    fnd::Files::writeAtomically(dir + "/layouts/Broken.json", "{\"class\": ");
    fnd::Files::setResourcesDir(dir);
    for (const char* name : {"Broken", "Missing"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(std::make_shared<ViewController>(name)->view(), LayoutError);
        Layout::setStrict(false);
        EXPECT_TRUE(std::make_shared<ViewController>(name)->view()->subviews().empty());
        // Turned on again before the next name, whose first check needs the exception.
        Layout::setStrict(true);
    }
    fnd::Files::setResourcesDir(resources);
}

TEST_F(LayoutTest, OutsideStrictModeAMistakeIsLoggedAndTheRestLoads) {
    Layout::setStrict(false);
    registerLayout("Lenient", formLayout(R"({"class": "TextField", "outlet": "nmae"})", R"({"class": "Lable"})"));
    auto form = std::make_shared<Form>("Lenient");
    show(form);
    // The misspelt outlet leaves `name` empty, while `status`, whose entry is right, is bound.
    EXPECT_FALSE(form->name);
    ASSERT_TRUE(form->status);
    EXPECT_EQ(form->status->font(), Font::boldSystem(13));
    EXPECT_EQ(form->view()->subviews().size(), 4u);  // the unknown class is drawn as a plain view
    auto save = d.find<Button>("Save");
    ASSERT_TRUE(save);
    // A tap would run the handler, which dereferences the unbound `name`, so the binding is
    // checked without tapping.
    EXPECT_TRUE(save->hasActions(ControlEvent::TouchUpInside));  // the action is bound all the same
}

// A field laid under a button shows what the button's picker chose: it takes no typing and the
// page draws it read-only (out of Tab's reach); a button beside a field, or one under it, leaves it
// typed. A layout may also say so of a field by itself.
TEST_F(LayoutTest, AFieldUnderAButtonOrMarkedSoTakesNoTyping) {
    // The field covers x 20 to 300 and y 20 to 51, so its middle is at 160, 35.5. The button at x
    // 100 to 220 and y 10 to 60 covers that point and stops typing. The one at x 240 to 300
    // overlaps just the right end and does not. A label over the whole field makes no difference.
    struct Case {
        const char* name;
        std::string extra;
        bool typed;
    } cases[] = {
        {"no button", "", true},
        {"a button over the field", R"({"class": "Button", "type": "custom", "frame": [20, 20, 280, 31]})", false},
        {"a button over its middle", R"({"class": "Button", "type": "custom", "frame": [100, 10, 120, 50]})", false},
        {"a button beside it", R"({"class": "Button", "title": "...", "frame": [240, 20, 60, 31]})", true},
        {"a label over it", R"({"class": "Label", "text": "USD", "frame": [20, 20, 280, 31]})", true},
        {"marked in the layout", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool marked = std::string(c.name) == "marked in the layout";
        const std::string field =
            marked ? R"({"class": "TextField", "outlet": "name", "frame": [20, 20, 280, 31], "takesTyping": false})"
                   : kNameField;
        registerLayout("Picked", formLayout(field, c.extra));
        auto form = std::make_shared<Form>("Picked");
        show(form);
        // Text set by code goes in even when typing is refused, so the field can still show a
        // picked value.
        form->name->setText("Cash");
        EXPECT_EQ(form->name->takesTyping(), c.typed);
        // The driver reports whether the typing was accepted. Accepted text is added at the end,
        // giving "Cash77"; refused text leaves "Cash".
        EXPECT_EQ(d.type("name", "77"), c.typed);
        EXPECT_EQ(form->name->text(), c.typed ? "Cash77" : "Cash");
        fnd::Value node;
        form->name->describe(node);
        EXPECT_EQ(node["readonly"].asBool(), !c.typed);
    }
}

TEST_F(LayoutTest, ForDeviceFindsTheVariantOfTheDeviceKindByName) {
    registerLayout("Entry", formLayout(kNameField));
    registerLayout("Entry_iPad", formLayout(kNameField));
    // Has no variant for the tablet, so the lookup must fall back to the base name. "Missing",
    // which is not registered at all, comes back unchanged as well.
    registerLayout("Lonely", formLayout(kNameField));
    struct Case {
        DeviceKind kind;
        const char* base;
        const char* expected;
    } cases[] = {
        {DeviceKind::Tablet, "Entry", "Entry_iPad"}, {DeviceKind::LargePhone, "Entry", "Entry"},
        {DeviceKind::Phone, "Entry", "Entry"},       {DeviceKind::Tablet, "Lonely", "Lonely"},
        {DeviceKind::Tablet, "Missing", "Missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " on " + Device::kindName(c.kind));
        Device::setKind(c.kind);
        EXPECT_EQ(Layout::forDevice(c.base), c.expected);
    }
    // Variants named apart are chosen by kind alone.
    EXPECT_EQ(Layout::forDevice("Income", "Income_iP6", "IncomeForm_iPad"), "IncomeForm_iPad");
}

TEST_F(LayoutTest, ForDeviceReadsTheVariantsAmongTheLayoutFiles) {
    const std::string resources = fnd::Files::resourcesDir();
    const std::string dir = fnd::Files::join(fnd::Files::tempDir(), "res");
    fnd::Files::createDirectory(dir + "/layouts");
    fnd::Files::writeAtomically(dir + "/layouts/FileForm.json", formLayout(kNameField));
    // The variant differs from the base by one label, so finding "Larger" on screen shows which of
    // the two files was loaded.
    fnd::Files::writeAtomically(dir + "/layouts/FileForm_iP6.json",
                                formLayout(kNameField, R"({"class": "Label", "text": "Larger"})"));
    fnd::Files::setResourcesDir(dir);
    Device::setKind(DeviceKind::LargePhone);
    auto form = std::make_shared<Form>(Layout::forDevice("FileForm"));
    EXPECT_EQ(form->layoutName(), "FileForm_iP6");
    show(form);
    EXPECT_TRUE(d.exists("Larger"));
    // Goes the whole way through a layout read from a file: typing reaches the bound field, the
    // tap runs the action, and the handler writes to the bound label.
    EXPECT_TRUE(d.type("name", "Rent"));
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("status"), "Saved Rent");
    fnd::Files::setResourcesDir(resources);
}
