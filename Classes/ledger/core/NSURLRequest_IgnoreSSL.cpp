/*
 * Both questions go to one helper, which logs a host that is not empty and returns false, so the
 * two cannot answer differently.
 */
#include "Classes/ledger/core/NSURLRequest_IgnoreSSL.h"

#include "Platform/foundation/Log.h"

namespace {
bool refuse(const std::string& host) {
    if (!host.empty()) fnd::logf("allowsSpecificHTTPSCertificateForHost: %@", host);
    return false;
}
}  // namespace

bool NSURLRequest_IgnoreSSL::allowsAnyHTTPSCertificateForHost(const std::string& host) { return refuse(host); }

bool NSURLRequest_IgnoreSSL::allowsSpecificHTTPSCertificateForHost(const std::string& host) { return refuse(host); }
