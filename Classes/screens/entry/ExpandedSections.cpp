/*
 * Keeps the open section numbers in the order they were opened; both ways of opening a section
 * look for its number first, so it is held once and one erase closes it.
 */
#include "Classes/screens/entry/ExpandedSections.h"

#include <algorithm>

bool ExpandedSections::contains(int section) const {
    return std::find(sections_.begin(), sections_.end(), section) != sections_.end();
}

void ExpandedSections::toggle(int section) {
    if (auto it = std::find(sections_.begin(), sections_.end(), section); it != sections_.end())
        sections_.erase(it);
    else
        sections_.push_back(section);
}

void ExpandedSections::openFirstSectionOnce() {
    if (firstOpened_) return;
    firstOpened_ = true;
    if (!contains(0)) sections_.push_back(0);
}
