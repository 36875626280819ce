/*
 * Feeds hand-made touches straight to a ReceiptImageView and checks its zoom, its position and its
 * requests for a photo. The requests arrive through the delegate, which records them in order. A
 * single tap takes effect after a delay, so the tap tests advance the main run loop by hand
 * instead of waiting.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/ReceiptImageView.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/RunLoop.h"

namespace {

struct Requests : ReceiptImageViewDelegate {
    void setReceiptPhoto(bool photoShown) override { all.push_back(photoShown); }
    std::vector<bool> all;
};

using Touch = ReceiptImageView::Touch;

class ReceiptImageViewTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        view = std::make_shared<ReceiptImageView>(ui::Rect{28, 28, 81, 108});
        view->delegate = &requests;
    }
    void showPhoto() { view->setImage(ui::Image::fromData({0xff, 0xd8}, "image/jpeg")); }
    // Begins and ends at the same point, so the view sees no movement; the count tells a single
    // tap from a double one.
    void tap(int count) {
        const Touch t{{40, 50}, count};
        view->touchesBegan({t});
        view->touchesEnded(t, 1);
    }
    // One pinch step: the fingers from `from` to `to` points apart.
    void pinch(double from, double to) {
        view->touchesBegan({{{0, 0}, 1}, {{from, 0}, 1}});
        view->touchesMoved({{{0, 0}, 1}, {{to, 0}, 1}});
        view->touchesEnded({{to, 0}, 1}, 1);
    }
    std::shared_ptr<ReceiptImageView> view;
    Requests requests;
};

TEST_P(ReceiptImageViewTest, TheCameraIconAsksForAPhotoAtOnce) {
    EXPECT_FALSE(view->showsPhoto());
    EXPECT_EQ(view->stockImageFrame().x, 28);
    // No touch end is sent: with the camera icon showing, the touch's start is enough.
    view->touchesBegan({{{10, 10}, 1}});
    EXPECT_EQ(requests.all, std::vector<bool>{false});
}

TEST_P(ReceiptImageViewTest, ADoubleTapAsksToReplaceAndASingleTapEnlargesOrRestores) {
    showPhoto();
    const ui::Rect laidOut = view->frame();
    // A double tap arrives as a single tap followed by one with count 2, so the first must not
    // enlarge the photo later on.
    tap(1);
    tap(2);
    fnd::RunLoop::main().advance(1);
    EXPECT_EQ(requests.all, std::vector<bool>{true});
    EXPECT_FALSE(view->enlarged()) << "the double tap cancelled the single tap";

    tap(1);
    fnd::RunLoop::main().advance(0.2);
    EXPECT_FALSE(view->enlarged()) << "a single tap waits 0.3 seconds";
    // Now 0.4 seconds since the tap, past the 0.3 second wait.
    fnd::RunLoop::main().advance(0.2);
    ASSERT_TRUE(view->enlarged());
    const ui::Rect big = view->frame();
    EXPECT_EQ(big.width, kind() == ui::DeviceKind::Tablet ? 360 : 300);
    tap(1);
    fnd::RunLoop::main().advance(0.5);
    EXPECT_EQ(view->frame(), laidOut);

    view->setStockImage();
    EXPECT_EQ(view->frame(), view->stockImageFrame());
}

TEST_P(ReceiptImageViewTest, PinchingZoomsAtMostTenPercentAStepBetweenHalfAndThreeTimes) {
    showPhoto();
    pinch(100, 200);
    // The fingers ask for a factor of 2, but a step is held to 1.1.
    EXPECT_DOUBLE_EQ(view->cumulativeZoom(), 1.1);
    EXPECT_EQ(view->touchAction(), 0);
    for (int i = 0; i < 30; ++i) pinch(100, 200);
    EXPECT_LE(view->cumulativeZoom(), 3.0);
    // Further steps must get near the limit without passing it: within one step of 3.0 means above
    // about 2.73.
    EXPECT_GT(view->cumulativeZoom(), 3.0 / 1.1);
    for (int i = 0; i < 40; ++i) pinch(200, 100);
    EXPECT_GE(view->cumulativeZoom(), 0.5);
    // Shrinking is held to 0.9 a step, so the zoom must end between 0.5 and about 0.56.
    EXPECT_LT(view->cumulativeZoom(), 0.5 / 0.9);
    EXPECT_DOUBLE_EQ(view->transform().scale, view->cumulativeZoom());
}

TEST_P(ReceiptImageViewTest, DraggingMovesAShownPhotoOnly) {
    view->touchesBegan({{{10, 10}, 1}});
    view->touchesMoved({{{30, 25}, 1}});
    EXPECT_EQ(view->transform(), ReceiptImageView::Transform{}) << "the camera icon does not move";
    // The touch on the camera icon above has already asked for a photo; clearing that lets the
    // last check cover the drag alone.
    requests.all.clear();
    showPhoto();
    view->touchesBegan({{{10, 10}, 1}});
    EXPECT_EQ(view->touchAction(), 1);
    view->touchesMoved({{{30, 25}, 1}});
    view->touchesMoved({{{0, 0}, 1}});  // no location: nothing happens
    // The offset is the finger's way from its start: 30 - 10 = 20 and 25 - 10 = 15, at scale 1.
    EXPECT_EQ(view->transform(), (ReceiptImageView::Transform{1, 20, 15}));
    EXPECT_TRUE(requests.all.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ReceiptImageViewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
