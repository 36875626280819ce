#pragma once
// What the budget write tests share: the seed's subcategory that their budgets belong to, and the
// operation a peer sends about it.
#include <string>

#include "SyncTestSupport.h"

namespace synctest {

inline int seedSubCategory() { return number("SELECT min(key) FROM SubCategory;"); }
inline int seedCategory() {
    return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", seedSubCategory()));
}

// A budget operation of `deviceId` about the seed's subcategory. Seed rows have no device of their
// own, so their keys travel as they are.
inline SyncOperation budgetOperation(const char* name, const std::string& deviceId) {
    SyncOperation op(name);
    op.setIdentifier("deviceId", deviceId);
    op.setIdentifier("categoryDeviceId", "").setInt("categoryDeviceKey", seedCategory());
    op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", seedSubCategory());
    return op;
}

}  // namespace synctest
