#pragma once
// A notification the app schedules for a time; when it falls due it shows as a banner, sets the
// badge it carries, and reaches the application delegate while the app is active.
#include <string>

#include "Platform/foundation/Value.h"

namespace ui {

struct LocalNotification {
    double fireDate = 0;  // seconds since 1970
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int applicationIconBadgeNumber = 0;  // 0: leave the badge as it is
    fnd::Value userInfo;
    std::uint64_t id = 0;  // given when scheduled
};

}  // namespace ui
