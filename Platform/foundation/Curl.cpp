/*
 * Initialises libcurl under a once_flag, so threads racing for their first handle wait for one
 * set-up to finish.
 */
#include "Platform/foundation/Curl.h"

#include <mutex>

namespace fnd {

Curl::Easy Curl::easy() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return Easy(curl_easy_init());
}

void Curl::append(List& list, const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); }

}  // namespace fnd
