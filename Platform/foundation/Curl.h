#pragma once
// libcurl handles owned by RAII types, and the library's process-wide set-up done once before the
// first handle.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace fnd {

class Curl {
public:
    struct EasyFree {
        void operator()(CURL* c) const { curl_easy_cleanup(c); }
    };
    struct ListFree {
        void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    };
    using Easy = std::unique_ptr<CURL, EasyFree>;
    using List = std::unique_ptr<curl_slist, ListFree>;

    // A new easy handle; null when libcurl could not make one.
    static Easy easy();
    static void append(List& list, const std::string& line);
};

}  // namespace fnd
