#pragma once
// The tablet frame: master and detail screens side by side. The master stays visible in portrait
// when asked to; otherwise in portrait only the detail shows.
#include "Platform/ui/ViewController.h"

namespace ui {

class SplitViewController : public ViewController {
public:
    SplitViewController() = default;

    // The pair (master, detail); replaces both at any time.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> pair);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pair_; }
    std::shared_ptr<ViewController> masterViewController() const { return pair_.empty() ? nullptr : pair_[0]; }
    std::shared_ptr<ViewController> detailViewController() const { return pair_.size() < 2 ? nullptr : pair_[1]; }
    bool showsMasterInPortrait() const { return showsMasterInPortrait_; }
    void setShowsMasterInPortrait(bool on);
    bool isMasterVisible() const;
    double masterWidth() const { return 320; }

    void loadView() override;

protected:
    std::vector<ViewController*> visibleChildren() override;

private:
    class ContainerView;
    void layoutChildren();
    // Where the master (or the detail) pane lies in the container's view.
    Rect paneFrame(bool master);
    void addChildView(ViewController& child);

    std::vector<std::shared_ptr<ViewController>> pair_;
    bool showsMasterInPortrait_ = false;
};

}  // namespace ui
