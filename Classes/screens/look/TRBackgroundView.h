#pragma once
// A view painted with the light page gradient: near-white (252, 252, 252) at the top to white at the
// bottom. Layout files name it "TRBackgroundView".
#include "Platform/ui/View.h"

class TRBackgroundView : public ui::View {
public:
    using View::View;
    void draw(ui::DrawingContext& g) const override;
    // Makes "TRBackgroundView" a class of layout files (the theme does it at launch).
    static void registerLayoutClass();
};
