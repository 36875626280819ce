#pragma once
// The sections of an alphabetical list with an index down its edge: one section per letter of the
// alphabet and one ("#") for names that start with anything else. A name goes to the section of
// its first letter without its accents ("Émile" under E); a section's names sort by the locale's
// collation.
#include <compare>
#include <memory>
#include <string>
#include <vector>

namespace fnd {

class IndexedCollation {
public:
    explicit IndexedCollation(const std::string& locale = "en_US");
    ~IndexedCollation();
    IndexedCollation(const IndexedCollation&) = delete;
    IndexedCollation& operator=(const IndexedCollation&) = delete;

    const std::vector<std::string>& sectionTitles() const { return titles_; }
    const std::vector<std::string>& sectionIndexTitles() const { return titles_; }
    int sectionForSectionIndexTitleAtIndex(int index) const { return index; }
    int sectionForName(const std::string& name) const;
    // Sorts names (or records by their name) by the locale's collation.
    bool less(const std::string& a, const std::string& b) const { return compare(a, b) < 0; }
    // Equivalent where the collation sees no difference (as it may between different bytes).
    std::weak_ordering compare(const std::string& a, const std::string& b) const;

private:
    std::vector<std::string> titles_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
