/*
 * Opens the one-time income form through the catalogue, passing this request along.
 */
#include "Classes/entry/IncomeFormRequest.h"

#include "Classes/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> IncomeFormRequest::open() const {
    return ScreenCatalogue::openWith<IncomeFormInput>("AddOneTimeIncomeViewController", *this);
}
