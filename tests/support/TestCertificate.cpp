/*
 * Builds a short-lived P-256 certificate in memory, signs it with its own key and writes both as
 * PEM. The constructor does all the work and throws runtime_error when a checked step fails; the
 * destructor removes the folder, so the paths handed out hold only while the object lives.
 */
#include "support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "Platform/foundation/Files.h"

namespace testenv {
namespace {

// These deleters let unique_ptr free the C objects, also when a later step throws.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
struct ExtFree {
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is given as issuer and subject alike, since it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext puts in a copy, so ext still frees its own.
    if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) throw std::runtime_error("test certificate extension");
}

void writePem(const std::string& path, auto write) {
    std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "w"));
    if (!file || write(file.get()) != 1) throw std::runtime_error("cannot write " + path);
}

}  // namespace

TestCertificate::TestCertificate() {
    // Outside the test's temporary folder, which the fixtures empty.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brivane-cert-XXXXXX";
    // mkdtemp writes the final name over the X's in place, which is why dir_ is taken from pattern
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the test certificate");
    dir_ = pattern;
    certFile_ = fnd::Files::join(dir_, "cert.pem");
    keyFile_ = fnd::Files::join(dir_, "key.pem");

    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertFree> cert(X509_new());
    if (!key || !cert) throw std::runtime_error("test certificate");
    // Versions count from 0: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(::getpid()));
    // Valid from an hour ago, which leaves room for a clock slightly off, to 7 days from now
    // (604800 seconds).
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Comes after the fields and extensions are set, for the signature covers them.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("test certificate signature");
    writePem(certFile_, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
    writePem(keyFile_,
             [&](FILE* f) { return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

TestCertificate::~TestCertificate() { fnd::Files::remove(dir_); }

}  // namespace testenv
