/*
 * Opens the expense form through the catalogue and hands it this request if the opened screen
 * takes one.
 */
#include "Classes/entry/ExpenseFormRequest.h"

#include "Classes/home/ScreenCatalogue.h"

std::shared_ptr<ui::ViewController> ExpenseFormRequest::open() const {
    auto form = ScreenCatalogue::open("ExpenseAddViewController");
    if (auto* input = dynamic_cast<ExpenseFormInput*>(form.get())) input->takeRequest(*this);
    return form;
}
