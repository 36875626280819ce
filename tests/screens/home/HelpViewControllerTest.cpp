/*
 * Drives the slide-based help screen, the help menu and the about screen through taps and row
 * selections, then reads back labels, page HTML, opened URLs and the top of the navigation stack.
 * The screens come from ScreenCatalogue by name and are put in a navigation controller before the
 * driver d can reach them. A separate plain test calls SlidesTemplate::fill directly, so a broken
 * template can be told apart from a broken screen.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/AboutViewController.h"
#include "Classes/screens/home/Help2VC.h"
#include "Classes/screens/home/HelpViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SlidesTemplate.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

class HelpViewControllerTest : public testenv::ScreenFixture {};

TEST_P(HelpViewControllerTest, TheSlidesStepBetweenTheFirstAndTheLast) {
    auto help = ScreenCatalogue::open<HelpViewController>("HelpViewController");
    show(ui::NavigationController::withRoot(help));
    EXPECT_EQ(help->slideNumber()->text(), "1");
    EXPECT_NE(help->webView()->html().find("<b>Overview</b>"), std::string::npos);
    EXPECT_NE(help->webView()->html().find("#A0A0A0"), std::string::npos);
    // A leftover prefix would mean a template placeholder reached the reader unfilled.
    EXPECT_EQ(help->webView()->html().find("BV_SLIDE_"), std::string::npos);
    EXPECT_EQ(help->webView()->baseURL(), SlidesTemplate::baseURL());

    EXPECT_TRUE(d.tap("Previous"));  // on the first slide: nothing
    EXPECT_EQ(help->slideIndex(), 0);
    // Twenty taps are more than there are slides, so the surplus ones must be harmless. Starting
    // from index 0, the index stops at 12 and the label, which is the index plus one, reads 13.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(d.tap("Next"));
    EXPECT_EQ(help->slideIndex(), 12);
    EXPECT_EQ(help->slideNumber()->text(), "13");
    EXPECT_NE(help->webView()->html().find("Thank you!"), std::string::npos);
    EXPECT_TRUE(d.tap("Previous"));
    EXPECT_EQ(help->slideNumber()->text(), "12");
}

TEST_P(HelpViewControllerTest, TheHelpMenuOpensTheOverviewOrAGuide) {
    auto menu = ScreenCatalogue::open<Help2VC>("Help2VC");
    auto nav = ui::NavigationController::withRoot(menu);
    show(nav);
    struct Case {
        const char* row;
        const char* url;
    } const cases[] = {{"Brivane User Guide", "https://brivane.app/site/Brivane.pdf"},
                       {"Brivane FAQ", "https://brivane.app/site/FAQ.pdf"},
                       {"Family Sync User Guide", "https://brivane.app/site/BVFamilySync.pdf"},
                       {"OFX/QFX Data Import Guide", "https://brivane.app/site/DataImport.pdf"}};
    // The guide rows come before the overview row because they leave the menu on top of the stack,
    // so the loop can go on selecting rows. The overview pushes a screen over the menu and
    // therefore has to be last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(d.cell(c.row)->accessoryType(), ui::AccessoryType::None);
        EXPECT_TRUE(d.selectRow(c.row));
        EXPECT_EQ(app().openedURLs().back(), c.url);
        EXPECT_EQ(nav->topViewController(), menu);
    }
    EXPECT_EQ(d.cell("Brivane - Overview")->accessoryType(), ui::AccessoryType::DisclosureIndicator);
    EXPECT_TRUE(d.selectRow("Brivane - Overview"));
    EXPECT_NE(std::dynamic_pointer_cast<HelpViewController>(nav->topViewController()), nullptr);
}

TEST_P(HelpViewControllerTest, AboutShowsTheVersion) {
    show(ui::NavigationController::withRoot(ScreenCatalogue::open("AboutViewController")));
    EXPECT_EQ(d.text("label1"), "Brivane");
    EXPECT_EQ(d.text("label11"), "Version 1.1");
    EXPECT_EQ(d.title(), "About");
}

// This needs no device or window, so it is a plain TEST and runs once instead of once per device
// kind. The two colours differ so that a swap of the background and the border would show.
TEST(SlidesTemplateTest, EveryPlaceholderIsReplacedAtEveryOccurrence) {
    const std::string page = SlidesTemplate::fill("<b>T</b>", "<li>B</li>", "#F0F0F0", "#0F0F0F");
    EXPECT_NE(page.find("<b>T</b>"), std::string::npos);
    EXPECT_NE(page.find("<li>B</li>"), std::string::npos);
    EXPECT_NE(page.find("background: #F0F0F0"), std::string::npos);
    EXPECT_NE(page.find("solid #0F0F0F"), std::string::npos);
    EXPECT_EQ(page.find("BV_SLIDE_"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, HelpViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
