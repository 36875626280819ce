#pragma once
// The tablet home screen's budget gauge: captions, the available amount and the dial with its
// percentage, centred in the width the cell was created with.
#include "Classes/screens/home/HomeGaugeCell.h"

class HomeViewCellRPV2 : public HomeGaugeCell {
public:
    HomeViewCellRPV2(ui::Rect frame, std::string reuseIdentifier = {});

    void layoutSubviews() override;

protected:
    double& lastFraction() override;

private:
    double width_;
};
