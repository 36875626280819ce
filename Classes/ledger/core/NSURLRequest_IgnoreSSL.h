#pragma once
// The URL loader's question whether a host's certificate may go unchecked. The answer is always no:
// certificate checks stay on for every host; the host asked about is only logged.
#include <string>

class NSURLRequest_IgnoreSSL {
public:
    static bool allowsAnyHTTPSCertificateForHost(const std::string& host);
    static bool allowsSpecificHTTPSCertificateForHost(const std::string& host);
};
