#pragma once
// The about screen: the product name, its version, a notice line and the acknowledgements.
#include <memory>

#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class AboutViewController : public ui::ViewController {
public:
    AboutViewController();

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

private:
    std::shared_ptr<ui::Label> label1_, label11_, label2_, credits_, creditAck1_, creditAck2_;
};
