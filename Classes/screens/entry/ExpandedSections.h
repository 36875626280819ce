#pragma once
// The section numbers a sectioned list shows open, kept for the whole run by the list's class and
// shared by every instance of it. It holds section numbers, not groups, so an open position stays
// open when the list shows another month or another order. It grows as needed: any number of
// sections can be open.
#include <vector>

class ExpandedSections {
public:
    bool contains(int section) const;
    // Removes an open section (later entries move down one place), else appends it.
    void toggle(int section);
    // Opens section 0 the first time it is asked, once per run.
    void openFirstSectionOnce();
    const std::vector<int>& sections() const { return sections_; }
    void reset() { *this = ExpandedSections{}; }

private:
    std::vector<int> sections_;
    bool firstOpened_ = false;
};
