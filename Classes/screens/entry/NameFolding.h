#pragma once
// Names compared as a person reads them: case-insensitively, with one folding rule (Unicode case
// folding) applied to both sides, so "École" and "école" are the same name. Categories are unique
// within the category tree's level, subcategories within their category, payees among payees; the
// checks run on every add and rename path of the screens (rows received from another device are
// kept as they come).
#include <string>

class NameFolding {
public:
    static std::string fold(const std::string& name);
    static bool sameName(const std::string& a, const std::string& b) { return fold(a) == fold(b); }

    // Whether another row (not `exceptKey`) already has the name.
    static bool categoryNameTaken(const std::string& name, int exceptKey = 0);
    static bool subCategoryNameTaken(int catKey, const std::string& name, int exceptKey = 0);
    static bool payeeNameTaken(const std::string& name, int exceptKey = 0);
};
