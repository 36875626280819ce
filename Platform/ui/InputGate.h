#pragma once
// What input from outside (the page) may reach: a person at the screen reaches a view only while
// it is in the window, shown (it and every view around it), on the current screen (not under an
// alert, an action sheet, a popover or a modal screen, save the bar a popover lets taps through
// to), enabled and, for typing, editable. Main thread only.
namespace ui {

class View;

enum class InputKind { Touch, Typing };

// nullptr when input of `kind` may reach `view` now, else why not, in words for the log.
const char* inputRefusal(const View& view, InputKind kind);

}  // namespace ui
