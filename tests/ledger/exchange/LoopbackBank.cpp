/*
 * Plays a bank and its site-data service for tests by answering HTTPS requests from a table of
 * canned replies. The setters fill that table, and the server's handler looks up each request in
 * it under a shared mutex. Two environment variables lead the code under test here from
 * construction until destruction.
 */
#include "ledger/exchange/LoopbackBank.h"

#include <cstdlib>

#include "Platform/foundation/Compression.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Value.h"

namespace banktest {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Unset and empty both read as an empty string above, so either one is put back as unset.
void restore(const char* name, const std::string& value) {
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}

}  // namespace

// The old variables are read before the body overwrites them, and server_ is declared last, so the
// certificate, mutex and table its handler uses exist before it and outlive it.
LoopbackBank::LoopbackBank()
    : savedSiteData_(environment("BRIVANE_SITE_DATA_URL")),
      savedCAFile_(environment("BRIVANE_BANK_CA_FILE")),
      server_(
          [this](const testenv::LoopbackHttpServer::Request& request) {
              std::lock_guard lock(mutex_);
              std::string key = request.method == "POST" ? "POST " + request.target : request.target;
              // An account-information POST to /ofx looks for "POST /ofx list" first; without such
              // an entry it gets the plain "POST /ofx" reply.
              if (request.body.find("<ACCTINFORQ>") != std::string::npos && replies_.count(key + " list"))
                  key += " list";
              auto it = replies_.find(key);
              // The reply is copied out while the lock is held, so a later setReply cannot change
              // it midway.
              if (it != replies_.end()) return it->second;
              testenv::LoopbackHttpServer::Reply missing;
              missing.status = 404;
              missing.body = R"({"result":"failure","reason":"No such file"})";
              return missing;
          },
          {cert_.certFile(), cert_.keyFile()}) {
    ::setenv("BRIVANE_SITE_DATA_URL", (server_.baseUrl() + "/siteData").c_str(), 1);
    ::setenv("BRIVANE_BANK_CA_FILE", cert_.certFile().c_str(), 1);
}

// Runs before the members go, so the variables stop naming the server and certificate while both
// still exist.
LoopbackBank::~LoopbackBank() {
    restore("BRIVANE_SITE_DATA_URL", savedSiteData_);
    restore("BRIVANE_BANK_CA_FILE", savedCAFile_);
}

void LoopbackBank::setAccessInfo(const std::string& guid, const std::string& ofxUrl, const std::string& org,
                                 const std::string& fid) {
    // The fields go by position, in another order than the parameters: fid, org, then the URL.
    setReply("/siteData/" + guid + ".json",
             testenv::LoopbackHttpServer::json(fnd::Value(fnd::ValueList{fid, org, ofxUrl, "", "N"}).toJson()));
}

void LoopbackBank::setOFXReply(std::string body) {
    testenv::LoopbackHttpServer::Reply reply;
    reply.body = std::move(body);
    reply.contentType = "application/x-ofx";
    setReply("POST /ofx", reply);
}

void LoopbackBank::setAccountListReply(std::string body) {
    testenv::LoopbackHttpServer::Reply reply;
    reply.body = std::move(body);
    reply.contentType = "application/x-ofx";
    setReply("POST /ofx list", reply);
}

void LoopbackBank::setReply(const std::string& path, testenv::LoopbackHttpServer::Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void LoopbackBank::setDirectory(const std::string& json) {
    const fnd::Data z = fnd::Compression::compress(json);
    testenv::LoopbackHttpServer::Reply reply;
    // Copied as a byte range, since compressed data may contain zeros.
    reply.body.assign(z.begin(), z.end());
    reply.contentType = "application/octet-stream";
    setReply("/siteData/fiList.jsonz", reply);
}

std::vector<std::string> LoopbackBank::posts() const {
    std::vector<std::string> bodies;
    for (const auto& r : server_.requests())
        if (r.method == "POST") bodies.push_back(r.body);
    return bodies;
}

std::string LoopbackBank::sample(const std::string& relativePath) {
    // A file that cannot be read gives an empty string, not a failure.
    return fnd::Files::read(std::string(BRIVANE_FIXTURES) + "/bank-files/" + relativePath).value_or("");
}

}  // namespace banktest
