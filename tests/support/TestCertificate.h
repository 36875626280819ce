#pragma once
// A self-signed certificate for 127.0.0.1 made when the test runs, with its key, written as PEM
// files into a folder of its own. Clients trust it through the certificate file.
#include <string>

namespace testenv {

class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::string& certFile() const noexcept { return certFile_; }
    const std::string& keyFile() const noexcept { return keyFile_; }

private:
    std::string dir_, certFile_, keyFile_;
};

}  // namespace testenv
