/*
 * Opens the months form inside a navigation controller, works it through the screen driver and
 * checks what reaches its delegate. openWith sets the months, the delegate and the context before
 * showing the screen, and the fixture's answers member collects the replies for the tests to read.
 * Both tests run once per device kind.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/SplitOptions.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SegmentedControl.h"

namespace {

class SplitOptionsTest : public testenv::ScreenFixture {
protected:
    std::shared_ptr<SplitOptions> openWith(int months) {
        auto options = ScreenCatalogue::open<SplitOptions>("SplitOptions");
        options->selectedOption = months;
        options->delegate = &answers;
        options->delegateContext = "AdditionalOption";
        show(ui::NavigationController::withRoot(options));
        d.layout();
        return options;
    }
    entrytest::Answers answers;
};

// A count not offered selects the first segment; Save then answers its title, "1".
TEST_P(SplitOptionsTest, SaveAnswersTheSelectedMonthsAsText) {
    const struct {
        int selected;
        int segment;
        const char* answer;
    } cases[] = {{1, 0, "1"},   {2, 1, "2"}, {3, 2, "3"}, {6, 3, "6"}, {10, 4, "10"},
                 {12, 5, "12"}, {0, 0, "1"}, {4, 0, "1"}, {24, 0, "1"}};
    // Each turn opens a new screen while answers goes on collecting, so the checks read last();
    // comparing the controller shows that the reply came from this turn's screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        auto options = openWith(c.selected);
        auto segments = d.find<ui::SegmentedControl>("periodSegementedControl");
        ASSERT_TRUE(segments);
        EXPECT_EQ(segments->selectedSegmentIndex(), c.segment);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(answers.last().controller, options.get());
        EXPECT_TRUE(answers.last().parentNeedsReload);
        EXPECT_EQ(answers.last().extraParam.asString(), "AdditionalOption");
        EXPECT_EQ(answers.last().extraParam2.asString(), c.answer);
        EXPECT_TRUE(answers.last().extraParam3.isNull());
    }
    // The screen of the last case, opened with 24 and showing segment 0, is still up after its
    // Save, so a segment picked by hand can be saved from it.
    ASSERT_TRUE(d.selectSegment("periodSegementedControl", 3));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.last().extraParam2.asString(), "6");
}

TEST_P(SplitOptionsTest, CaptionsBackgroundAndTheSplitInfo) {
    auto options = openWith(1);
    EXPECT_EQ(d.title(), "Additional Options");
    EXPECT_EQ(d.text("caption"), "Split (Divide) expense across next");
    EXPECT_EQ(d.text("monthsCaption"), "months");
    EXPECT_EQ(options->view()->backgroundColor(), ui::Color::white(kind() == ui::DeviceKind::Tablet ? 0.97 : 0.94));
    EXPECT_EQ(options->navigationItem().leftBarButtonItem(), nullptr);
    ASSERT_TRUE(d.tap("infoButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Spliting an expense");
    // rfind with position 0 can match at the start alone, which makes this a prefix test; the rest
    // of the message is not compared.
    EXPECT_EQ(d.alert()->message().rfind("If you pay for multiple months in one single payment", 0), 0u);
    EXPECT_TRUE(d.pressAlertButton("OK"));
    // Reading the explanation sends nothing to the delegate.
    EXPECT_TRUE(answers.all.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SplitOptionsTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
