#pragma once
// An institution's OFX server and the site-data service on one loopback HTTPS server, with a
// certificate made for the test and trusted through BANK_CA_FILE; SITE_DATA_URL points at it while
// the object lives. Replies are set per path; anything else answers 404.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"

namespace banktest {

class LoopbackBank {
public:
    static constexpr const char* kGuid = "1234-ab";

    LoopbackBank();
    ~LoopbackBank();

    // Access data of `guid` naming `ofxUrl` (the bank's own path "/ofx" by default).
    void setAccessInfo(const std::string& guid, const std::string& ofxUrl, const std::string& org = "Example Bank",
                       const std::string& fid = "1001");
    // What a POST to the OFX path answers; an account-information request gets the account-list
    // reply when one is set.
    void setOFXReply(std::string body);
    void setAccountListReply(std::string body);
    void setReply(const std::string& path, testenv::LoopbackHttpServer::Reply reply);
    // The directory, compressed as the service serves it.
    void setDirectory(const std::string& json);

    std::string ofxUrl() const { return server_.baseUrl() + "/ofx"; }
    std::string baseUrl() const { return server_.baseUrl(); }
    const std::string& certFile() const { return cert_.certFile(); }
    std::vector<testenv::LoopbackHttpServer::Request> requests() const { return server_.requests(); }
    // The bodies of the POSTs received, in order.
    std::vector<std::string> posts() const;

    // A sample statement or listing under tests/fixtures/bank-files.
    static std::string sample(const std::string& relativePath);

private:
    std::string savedSiteData_, savedCAFile_;
    testenv::TestCertificate cert_;
    mutable std::mutex mutex_;
    std::map<std::string, testenv::LoopbackHttpServer::Reply> replies_;
    testenv::LoopbackHttpServer server_;
};

}  // namespace banktest
