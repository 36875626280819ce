#pragma once
// The app is in the foreground while at least one of its pages is shown. Each page says whether it
// is shown when it loads or reconnects and whenever that changes, so a reloaded, reopened or second
// tab brings the app back, whatever order the pages' words arrive in. Main thread only.
#include <string>

namespace web {

class PageVisibility {
public:
    // Page `page` (its own name; "" for a client that gives none) is shown or hidden now.
    static void pageSays(const std::string& page, bool visible);
    // A new server knows no page yet.
    static void forgetPages();
};

}  // namespace web
