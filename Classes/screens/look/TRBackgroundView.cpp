/*
 * Fills the view's whole bounds with a vertical gradient and lets layout files create the view by
 * name, sized from the entry's frame.
 */
#include "Classes/screens/look/TRBackgroundView.h"

#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/Layout.h"

void TRBackgroundView::draw(ui::DrawingContext& g) const {
    const ui::Rect b = bounds();
    g.linearGradient(b, {0, 0}, {0, b.height}, {ui::Color::rgb(252, 252, 252), ui::Color::whiteColor()});
}

void TRBackgroundView::registerLayoutClass() {
    // The key set is empty, whereas TRTextField passes the text field's keys.
    ui::Layout::registerViewClass("TRBackgroundView", {{}, [](const ui::Layout::Entry& e) {
                                                           return std::make_shared<TRBackgroundView>(e.frame());
                                                       }});
}
