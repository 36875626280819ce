#pragma once
// The phone home screen's budget gauge: captions, the available amount and the dial with its
// percentage, side by side on 568- and 667-point phones, stacked on the others.
#include "Classes/screens/home/HomeGaugeCell.h"

class HomeViewCellRPV9 : public HomeGaugeCell {
public:
    explicit HomeViewCellRPV9(std::string reuseIdentifier = {});

    std::shared_ptr<ui::View> wrapperView;

    void layoutSubviews() override;

protected:
    double& lastFraction() override;
};
