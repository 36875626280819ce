#pragma once
// The phone frame: a rear screen (the side menu) behind a front screen that slides right to reveal
// it. A toggle opens or closes it; a pan on the front view slides it; a tap on it closes it.
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ViewController.h"

namespace ui {

enum class FrontViewPosition { Left, Right };

class RevealViewController : public ViewController {
public:
    RevealViewController(std::shared_ptr<ViewController> rear, std::shared_ptr<ViewController> front);

    std::shared_ptr<ViewController> rearViewController() const { return rear_; }
    std::shared_ptr<ViewController> frontViewController() const { return front_; }
    // Replaces the front screen and closes the menu.
    void pushFrontViewController(std::shared_ptr<ViewController> front, bool animated);
    double rearViewRevealWidth() const { return revealWidth_; }
    void setRearViewRevealWidth(double w);
    FrontViewPosition frontViewPosition() const { return position_; }
    void setFrontViewPosition(FrontViewPosition p, bool animated);
    void revealToggle(bool animated = true);
    // Gestures to install on the front view (the front screen asks for them).
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    std::shared_ptr<TapGestureRecognizer> tapGestureRecognizer();
    // How far the front view is slid right (follows a pan while it lasts).
    double frontOffset() const { return offset_; }

    void loadView() override;

protected:
    std::vector<ViewController*> visibleChildren() override;

private:
    class ContainerView;
    void layoutChildren();
    void onPan(PanGestureRecognizer& pan);

    std::shared_ptr<ViewController> rear_, front_;
    double revealWidth_ = 260;
    FrontViewPosition position_ = FrontViewPosition::Left;
    double offset_ = 0;
    double panStart_ = 0;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<TapGestureRecognizer> tap_;
};

}  // namespace ui
