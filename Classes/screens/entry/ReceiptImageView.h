#pragma once
// The receipt picture of the expense form: the camera icon while there is no receipt, else the
// photo. A touch on the camera icon, or a double tap on a photo, asks the delegate for a photo; a
// single tap on a photo enlarges it to a fixed size or puts it back; one finger drags a shown photo
// and two fingers zoom it (between half and three times its size, at most 10 % a step). The view
// shows a photo exactly when its image is not the camera icon; it never reads or writes files.
#include <memory>
#include <vector>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/ImageView.h"

class ReceiptImageViewDelegate {
public:
    virtual ~ReceiptImageViewDelegate() = default;
    // YES: the view shows a photo (replace it); NO: it shows the camera icon (attach one).
    virtual void setReceiptPhoto(bool photoShown) = 0;
};

class ReceiptImageView : public ui::ImageView {
public:
    // One finger on the view: where it is, in the view's own coordinates, and its tap count.
    struct Touch {
        ui::Point location;
        int tapCount = 1;
    };
    // The drag and zoom applied to the view: a scale, then a translation in the view's own
    // coordinates (as a transform that translates and scales about the view's centre).
    struct Transform {
        double scale = 1;
        double tx = 0, ty = 0;
        bool operator==(const Transform&) const = default;
    };

    explicit ReceiptImageView(ui::Rect frame);

    ReceiptImageViewDelegate* delegate = nullptr;  // not retained

    // The camera icon again, at its own size at the origin the view was made with.
    void setStockImage();
    bool showsPhoto() const { return !(image() == stockImage_); }
    // Enlarges a shown photo, or puts it back where it was.
    void handleSingleTap();

    // The touches of the view; `eventTouches` of an end are the touches the event still holds.
    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const Touch& touch, std::size_t eventTouches);

    int touchAction() const { return touchAction_; }
    double cumulativeZoom() const { return cumulativeZoom_; }
    bool enlarged() const { return enlarged_; }
    ui::Rect stockImageFrame() const { return stockImageFrame_; }
    const Transform& transform() const { return transform_; }

    // Input from the page: a tap is a touch that begins and ends (a second within 0.3 seconds is a
    // double tap); a one-finger drag moves a shown photo.
    bool tap() override;
    void describe(fnd::Value& node) const override;

private:
    enum TouchAction { kNone = 0, kDragging = 1, kPinching = 2 };
    static double distance(ui::Point a, ui::Point b);
    void cancelPendingSingleTap();
    void translate(double dx, double dy);

    ui::Image stockImage_;
    ui::Rect stockImageFrame_;
    int touchAction_ = kNone;
    ui::Point beginPoint_;
    double initialDistance_ = 0;
    double cumulativeZoom_ = 1;
    bool enlarged_ = false;
    ui::Rect savedFrame_;
    Transform transform_;
    fnd::TimerRef pendingSingleTap_;
    double lastTapEnd_ = -1;
};
