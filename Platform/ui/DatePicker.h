#pragma once
// A date and/or time picker with optional bounds; choosing sends ValueChanged. Dates are seconds
// since 1970 and are shown in local time.
#include <optional>

#include "Platform/ui/Control.h"

namespace ui {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };
// How the picker asks to be drawn; the page draws every style as its own date field.
enum class DatePickerStyle { Automatic, Wheels, Compact, Inline };

class DatePicker : public Control {
public:
    // A new picker shows the clock's now.
    explicit DatePicker(Rect frame = {});
    ViewKind kind() const override { return ViewKind::DatePicker; }

    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode m);
    double date() const { return date_; }
    // Clamped into the bounds.
    void setDate(double secondsSince1970, bool animated = false);
    std::optional<double> minimumDate() const { return min_; }
    void setMinimumDate(std::optional<double> d);
    std::optional<double> maximumDate() const { return max_; }
    void setMaximumDate(std::optional<double> d);
    DatePickerStyle preferredDatePickerStyle() const { return style_; }
    void setPreferredDatePickerStyle(DatePickerStyle s) { style_ = s; }
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int m) { minuteInterval_ = m; }

    // Input: the user picked `secondsSince1970`.
    void pick(double secondsSince1970);
    // Input from the page: the local date text in the mode's form ("2026-12-13", "14:30",
    // "2026-12-13T14:30"); answers false, changing nothing, for text that is not a whole valid
    // date and time (a year of other than four digits, a day its month lacks).
    bool pickLocalText(const std::string& text);
    // The local date text in the mode's form.
    std::string localText(double secondsSince1970) const;

    void describe(fnd::Value& node) const override;

private:
    double clamp(double d) const;

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    double date_ = 0;
    std::optional<double> min_, max_;
    DatePickerStyle style_ = DatePickerStyle::Automatic;
    int minuteInterval_ = 1;
};

}  // namespace ui
