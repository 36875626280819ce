#include <gtest/gtest.h>

#include "Classes/core/Utilities.h"
#include "Classes/exchange/MyHTTPConnection.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "support/TestEnv.h"

namespace {

class UtilitiesControlsTest : public testenv::DbTest {};

TEST_F(UtilitiesControlsTest, TheUploadModeChangesOnlyOnAStartFromStopped) {
    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServer());
    EXPECT_TRUE(Utilities::isHTTPServerRunning());
    EXPECT_FALSE(MyHTTPConnection::isPostAllowed());

    EXPECT_TRUE(Utilities::startHTTPServerWithPostForIcons());
    EXPECT_FALSE(MyHTTPConnection::isPostAllowed());

    Utilities::stopHTTPServer();
    EXPECT_FALSE(Utilities::isHTTPServerRunning());
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForIcons());
    EXPECT_TRUE(MyHTTPConnection::isPostAllowed());
    EXPECT_EQ(MyHTTPConnection::postType(), 1);

    Utilities::stopHTTPServer();
    EXPECT_TRUE(Utilities::startHTTPServerWithPostForOFX());
    EXPECT_EQ(MyHTTPConnection::postType(), 2);
    Utilities::stopHTTPServer();
}

TEST_F(UtilitiesControlsTest, OneLoadingIndicatorAtATime) {
    auto tall = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    Utilities::showLoadingIndicatorLabel("Loading..", *tall);
    Utilities::showLoadingIndicatorLabel("Loading..", *tall);
    ASSERT_EQ(tall->subviews().size(), 1u);
    auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(tall->subviews()[0].get());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->frame().x, (320 - spinner->frame().width) * 0.5);
    EXPECT_EQ(spinner->frame().y, 340);

    Utilities::hideLoadingIndicators();
    EXPECT_TRUE(tall->subviews().empty());
    Utilities::hideLoadingIndicators();

    auto shortView = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 340});
    Utilities::showLoadingIndicatorLabel("", *shortView);
    ASSERT_EQ(shortView->subviews().size(), 1u);
    EXPECT_EQ(shortView->subviews()[0]->frame().y, 60);
    Utilities::hideLoadingIndicators();
}

}  // namespace
