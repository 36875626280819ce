/*
 * Looks the form up by its catalogue name and passes this request along.
 */
#include "Classes/screens/entry/ExpenseFormRequest.h"

#include "Classes/screens/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> ExpenseFormRequest::open() const {
    return ScreenCatalogue::openWith<ExpenseFormInput>("ExpenseAddViewController", *this);
}
