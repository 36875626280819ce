/*
 * Checks that neither certificate question grants an exemption, whether the host is named or
 * empty.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/NSURLRequest_IgnoreSSL.h"

namespace {

TEST(NSURLRequest_IgnoreSSL, NoHostIsExemptFromCertificateChecksAndTheHostIsLogged) {
    for (auto* ask : {&NSURLRequest_IgnoreSSL::allowsAnyHTTPSCertificateForHost,
                      &NSURLRequest_IgnoreSSL::allowsSpecificHTTPSCertificateForHost}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ask("rates.example.test"));
        EXPECT_FALSE(ask(""));
        // Both functions must leave this same single line, so the empty host adds nothing to the
        // log.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "allowsSpecificHTTPSCertificateForHost: rates.example.test\n");
    }
}

}  // namespace
