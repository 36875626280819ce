/*
 * Opens the income form through the screen catalogue, passing this request along.
 */
#include "Classes/screens/entry/IncomeFormRequest.h"

#include "Classes/screens/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> IncomeFormRequest::open() const {
    return ScreenCatalogue::openWith<IncomeFormInput>("AddOneTimeIncomeViewController", *this);
}
