/*
 * Opens the bill form by its catalogue name, with this request as input.
 */
#include "Classes/entry/BillFormRequest.h"

#include "Classes/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> BillFormRequest::open() const {
    return ScreenCatalogue::openWith<BillFormInput>("BillAddViewController", *this);
}
