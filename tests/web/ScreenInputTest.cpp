#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/web/ScreenInput.h"
#include "Platform/web/ScreenSnapshot.h"
#include "ui/UiTestSupport.h"

namespace {

// A form as a screen shows it: an amount field that only shows its amount, a name field, a box with
// a field in it, read-only notes, a disabled button and one whose action fails.
class PaymentForm : public ui::ViewController {
public:
    void viewDidLoad() override {
        amount->setText("0.00");
        amount->setEnabled(false);
        hiddenBox->addSubview(hiddenField);
        notes->setEditable(false);
        disabledButton->setEnabled(false);
        disabledButton->addTarget([this](ui::Control&) { ++disabledTaps; });
        failingButton->addTarget([](ui::Control&) { throw std::runtime_error("the amount pad is gone"); });
        plainButton->addTarget([this](ui::Control&) { ++plainTaps; });
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 amount, name, hiddenBox, notes, disabledButton, failingButton, plainButton})
            view()->addSubview(v);
    }
    std::shared_ptr<ui::TextField> amount = std::make_shared<ui::TextField>(ui::Rect{10, 10, 200, 30});
    std::shared_ptr<ui::TextField> name = std::make_shared<ui::TextField>(ui::Rect{10, 50, 200, 30});
    std::shared_ptr<ui::View> hiddenBox = std::make_shared<ui::View>(ui::Rect{10, 90, 200, 40});
    std::shared_ptr<ui::TextField> hiddenField = std::make_shared<ui::TextField>(ui::Rect{0, 0, 200, 30});
    std::shared_ptr<ui::TextView> notes = std::make_shared<ui::TextView>(ui::Rect{10, 140, 200, 60});
    std::shared_ptr<ui::Button> disabledButton =
        std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{10, 210, 90, 30});
    std::shared_ptr<ui::Button> failingButton =
        std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{110, 210, 90, 30});
    std::shared_ptr<ui::Button> plainButton =
        std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{10, 250, 90, 30});
    int disabledTaps = 0;
    int plainTaps = 0;
};

class ScreenInputTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        form = std::make_shared<PaymentForm>();
        show(ui::NavigationController::withRoot(form));
        snapshot.render();
    }
    // The page's event of `type` for `view`, as drawn in the last rendering.
    bool post(const std::string& type, const ui::View& view, const std::string& value = {}) {
        return post(type, view.id(), value);
    }
    // The page's event of `type` for the view it drew under `id`.
    bool post(const std::string& type, std::uint64_t id, const std::string& value = {}) {
        fnd::Value event;
        event["type"] = type;
        event["id"] = static_cast<std::int64_t>(id);
        if (!value.empty()) event["value"] = value;
        return web::ScreenInput::apply(event, snapshot);
    }
    std::shared_ptr<PaymentForm> form;
    web::ScreenSnapshot snapshot;
};

// Whatever the page sends, an event counts only for a control a person could use at that moment;
// the others are refused and logged with the reason and the screen.
TEST_F(ScreenInputTest, EventsForControlsNobodyCouldUseAreRefusedAndLogged) {
    struct Case {
        const char* name;
        std::string type;
        const ui::View* target;
        std::string value;
        const char* reason;
    };
    auto& f = *form;
    f.hiddenBox->setHidden(true);  // the page still shows it until its next drawing
    const Case cases[] = {
        {"typing into a field that only shows its amount", "edit", f.amount.get(), "100", "disabled"},
        {"a tap that would focus it", "tap", f.amount.get(), "", "disabled"},
        {"typing into a field in a hidden box", "edit", f.hiddenField.get(), "100", "hidden"},
        {"typing into read-only notes", "edit", f.notes.get(), "changed", "not editable"},
        {"a tap on a disabled button", "tap", f.disabledButton.get(), "", "disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(post(c.type, *c.target, c.value));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Refused a page's " + c.type + " event"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(": ") + c.reason), std::string::npos) << log;
        EXPECT_NE(log.find("PaymentForm"), std::string::npos) << log;
    }
    EXPECT_EQ(f.amount->text(), "0.00");
    EXPECT_EQ(f.hiddenField->text(), "");
    EXPECT_EQ(f.notes->text(), "");
    EXPECT_EQ(f.disabledTaps, 0);
    // What a person can use takes the same events.
    EXPECT_TRUE(post("edit", *f.name, "Rent"));
    EXPECT_EQ(f.name->text(), "Rent");
    EXPECT_TRUE(post("tap", *f.plainButton));
    EXPECT_EQ(f.plainTaps, 1);
}

// A key of the keyboard that presses a button reaches its action as the key pressed; a key the button
// does not name presses nothing, and a tap is a tap.
TEST_F(ScreenInputTest, AButtonSeesWhichOfItsKeysPressedIt) {
    std::vector<std::string> pressed;
    form->plainButton->setKeyEquivalents({".", ","});
    form->plainButton->addTarget([&](ui::Control& c) { pressed.push_back(static_cast<ui::Button&>(c).pressedKey()); });
    snapshot.render();
    for (const char* key : {",", ".", "x"}) {
        fnd::Value event;
        event["type"] = "tap";
        event["id"] = static_cast<std::int64_t>(form->plainButton->id());
        event["key"] = key;
        web::ScreenInput::apply(event, snapshot);
    }
    EXPECT_TRUE(post("tap", *form->plainButton));
    EXPECT_EQ(pressed, (std::vector<std::string>{",", ".", ""}));
    EXPECT_EQ(form->plainButton->pressedKey(), "");
}

// A NUL character never gets past the page: typed text loses it, the rest stays as typed.
TEST_F(ScreenInputTest, TypedTextLosesItsNulCharacters) {
    EXPECT_TRUE(post("edit", *form->name, std::string("Caf\0é 東京\0", 14)));
    EXPECT_EQ(form->name->text(), "Café 東京");
}

// A control of a screen that lies under a modal screen or an alert, that the person has left for the
// next one, or that is no longer in the window, is off the current screen.
TEST_F(ScreenInputTest, EventsForControlsOffTheCurrentScreenAreRefused) {
    auto& f = *form;
    auto cover = std::make_shared<ui::ViewController>();
    form->presentViewController(cover, false);
    snapshot.render();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(post("edit", *f.name, "Rent"));
    EXPECT_FALSE(post("tap", *f.plainButton));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not on the current screen"), std::string::npos);

    form->dismissViewController(false);
    auto alert = ui::AlertView::make("Saved", "", nullptr, "OK");
    alert->show();
    snapshot.render();
    EXPECT_FALSE(post("tap", *f.plainButton));

    alert->pressButton(0);
    snapshot.render();
    // The person went on to the next screen; the page still shows the form until its next drawing.
    form->navigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(post("tap", *f.plainButton));
    form->navigationController()->popViewController(false);
    snapshot.render();

    auto gone = f.plainButton;
    gone->removeFromSuperview();  // the page still shows it until its next drawing
    EXPECT_FALSE(post("tap", *gone));
    EXPECT_EQ(f.name->text(), "");
    EXPECT_EQ(f.plainTaps, 0);
}

// Rows made anew each time the table asks for them, as some of the app's lists make them.
class FreshRows : public ui::TableViewController {
public:
    std::vector<std::string> rows{"Rent", "Power"};
    std::vector<int> selected;
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(rows.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView&, ui::IndexPath ip) override {
        auto cell = std::make_shared<ui::TableViewCell>();
        cell->textLabel()->setText(rows[ip.row]);
        return cell;
    }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { selected.push_back(ip.row); }
};

// The table is built again between the page's drawing and a person's tap on a row, and the app
// draws again before the tap arrives or not: the row drawn as before in its place takes the tap;
// the row drawn differently is gone.
TEST_F(ScreenInputTest, ATapReachesTheRowDrawnAsThePageSawItAfterTheTableWasBuiltAgain) {
    for (const bool drawnAgain : {false, true}) {
        SCOPED_TRACE(drawnAgain ? "drawn again before the tap" : "the tap first");
        auto list = std::make_shared<FreshRows>();
        show(list);
        snapshot.render();
        const std::uint64_t rent = list->tableView()->cellForRow({0, 0})->id();
        const std::uint64_t power = list->tableView()->cellForRow({0, 1})->id();

        list->rows[1] = "Water";
        list->tableView()->reloadData();
        if (drawnAgain) snapshot.render();

        testing::internal::CaptureStderr();
        EXPECT_FALSE(post("tap", power));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("gone"), std::string::npos);
        EXPECT_TRUE(post("tap", rent));
        EXPECT_EQ(list->selected, std::vector<int>{0});
    }
}

// An exception raised while an event is handled is logged with its screen; the app goes on and
// takes the next event.
TEST_F(ScreenInputTest, AnExceptionInAScreensHandlerIsLoggedWithTheScreenAndTheAppGoesOn) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(post("tap", *form->failingButton));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("PaymentForm"), std::string::npos) << log;
    EXPECT_NE(log.find("the amount pad is gone"), std::string::npos) << log;
    EXPECT_TRUE(post("tap", *form->plainButton));
    EXPECT_EQ(form->plainTaps, 1);
}

}  // namespace
