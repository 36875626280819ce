/*
 * Registers the touch-ignoring field with the layout loader, reusing the standard text field's
 * keys and builder so that only the created class differs.
 */
#include "Classes/screens/look/TRTextField.h"

#include "Platform/ui/Layout.h"

void TRTextField::registerLayoutClass() {
    ui::Layout::registerViewClass("TRTextField", {ui::Layout::textFieldKeys(), [](const ui::Layout::Entry& e) {
                                                      return ui::Layout::buildTextField(
                                                          e, std::make_shared<TRTextField>(e.frame()));
                                                  }});
}
