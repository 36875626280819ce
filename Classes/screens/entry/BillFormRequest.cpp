/*
 * Finds the bill form by its catalogue name and hands it this request.
 */
#include "Classes/screens/entry/BillFormRequest.h"

#include "Classes/screens/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> BillFormRequest::open() const {
    return ScreenCatalogue::openWith<BillFormInput>("BillAddViewController", *this);
}
