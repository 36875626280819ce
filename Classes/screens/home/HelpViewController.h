#pragma once
// The overview: thirteen short slides shown one at a time, with previous and next buttons and the
// slide's number. Each opening starts at the first slide.
#include <memory>
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class HelpViewController : public ui::ViewController {
public:
    static constexpr int kNumSlides = 13;

    HelpViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void leftButtonPressed();
    void rightButtonPressed();

    int slideIndex() const { return slideIndex_; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::Label>& slideNumber() const { return slideNumber_; }

private:
    void showSlide(int index);

    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::Button> prevButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Label> slideNumber_;
    int slideIndex_ = 0;
};
