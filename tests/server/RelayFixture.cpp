/*
 * Runs a relay server inside the test process and words the requests that tests send to it. SetUp
 * fills in the options, lets configure() change them and starts the server; TearDown stops it.
 * Each request method builds its path and body, sends them through a client made for that one call
 * and hands back the result unchecked, so a test can expect refusals too. What lasts from one
 * request to the next is therefore held by the server and its data folder.
 */
#include "server/RelayFixture.h"

#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>

#include "Platform/foundation/Clock.h"
#include "wire/GroupDigest.h"

namespace relaytest {

TempDir::TempDir() {
    // mkdtemp writes the final name over the six X's in place, so it needs a writable string that
    // ends in them; afterwards the pattern is the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "brivane-relay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal is passed over instead of thrown out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void RelayFixture::SetUp() {
    // Port 0 lets the system pick a free port. Both values are set before configure() runs, so a
    // derived fixture can still replace them.
    options.port = 0;
    options.dataDir = dataDir.path();
    configure(options);
    startService();
}

void RelayFixture::TearDown() {
    // The pointer is still null if SetUp ended before a server was made, as TearDown runs even
    // then.
    if (server) server->stop();
    // The clock setting isn't part of the fixture, so a clock set by one test would otherwise
    // carry over into the next.
    fnd::Clock::useSystem();
}

void RelayFixture::startService() {
    server = std::make_unique<relay::RelayServer>(options);
    server->start();
}

void RelayFixture::restartService() {
    // The port has to be read while the server still exists. The old server is then stopped and
    // destroyed before the new one takes the same port and folder. Storing the port in the options
    // replaces the 0 that would pick another one, so addresses a test already holds stay good.
    const unsigned short port = server->port();
    server->stop();
    server.reset();
    options.port = port;
    startService();
}

std::string RelayFixture::escape(const std::string& text) {
    // The result belongs to curl and goes back through curl_free once copied. Slashes are escaped
    // as well: "a b/c" becomes "a%20b%2Fc", so a group name stays a single path segment.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

namespace {

// Takes the plain values, not their escaped forms; createGroup and join send the result along with
// the same three values.
std::string digest(const std::string& name, const std::string& pwd, const std::string& deviceId) {
    return wire::GroupDigest::compute(name, pwd, deviceId, wire::GroupDigest::key());
}

}  // namespace

// The path names no group here, as there is none yet; the name travels in the body alone.
HttpResult RelayFixture::createGroup(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                     const std::string& deviceName) {
    return client().post("/sync/v1/group/", fnd::ValueDict{{"groupName", name},
                                                           {"pwd", pwd},
                                                           {"deviceId", deviceId},
                                                           {"deviceName", deviceName},
                                                           {"passwordEmail", "family@example.org"},
                                                           {"digest", digest(name, pwd, deviceId)},
                                                           {"myVersion", "4.2"}});
}

// The name goes out twice, escaped in the path and plain in the body, and the digest covers the
// plain one.
HttpResult RelayFixture::join(const std::string& name, const std::string& pwd, const std::string& deviceId,
                              const std::string& deviceName) {
    return client().post(group(name) + "/device/", fnd::ValueDict{{"groupName", name},
                                                                  {"pwd", pwd},
                                                                  {"deviceId", deviceId},
                                                                  {"deviceName", deviceName},
                                                                  {"digest", digest(name, pwd, deviceId)},
                                                                  {"myVersion", "4.2"}});
}

HttpResult RelayFixture::checkVersion(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                      const std::string& version) {
    return client().put(
        group(name) + "/version",
        fnd::ValueDict{{"groupName", name}, {"pwd", pwd}, {"deviceId", deviceId}, {"myVersion", version}});
}

// A GET is sent without a body, so the password goes into the query and must be escaped there; an
// "&" in it would otherwise start a new parameter.
HttpResult RelayFixture::deviceList(const std::string& name, const std::string& pwd) {
    return client().get(group(name) + "/device?pwd=" + escape(pwd));
}

HttpResult RelayFixture::upload(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                const std::string& uuid, const std::string& payload) {
    return client().post(group(name) + "/update", fnd::ValueDict{{"groupName", name},
                                                                 {"pwd", pwd},
                                                                 {"deviceId", deviceId},
                                                                 {"payloadData", payload},
                                                                 {"uuid", uuid},
                                                                 {"updateType", "Any"}});
}

// `request` is the last path segment, so other downloads can share this query. With the default,
// ("Family", "secret", "dev-B", 0) asks for
// /sync/v1/group/Family/update?pwd=secret&deviceId=dev-B&lastUpdateSeq=0.
HttpResult RelayFixture::download(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                  long after, const char* request) {
    return client().get(group(name) + "/" + request + "?pwd=" + escape(pwd) + "&deviceId=" + escape(deviceId) +
                        "&lastUpdateSeq=" + std::to_string(after));
}

// The device is named in the path alone; the body carries just the password and the sequence
// number.
HttpResult RelayFixture::acknowledge(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                     long seq) {
    return client().put(group(name) + "/device/" + escape(deviceId),
                        fnd::ValueDict{{"pwd", pwd}, {"lastUpdateSeq", static_cast<long long>(seq)}});
}

HttpResult RelayFixture::makePrimary(const std::string& name, const std::string& pwd, const std::string& deviceId) {
    return client().get(group(name) + "/primary?pwd=" + escape(pwd) + "&deviceId=" + escape(deviceId));
}

HttpResult RelayFixture::removeDevice(const std::string& name, const std::string& pwd, const std::string& deviceId) {
    return client().del(group(name) + "/device/" + escape(deviceId) + "/?pwd=" + escape(pwd));
}

HttpResult RelayFixture::sendState(const std::string& name, const std::string& pwd, const std::string& deviceId,
                                   const std::string& state) {
    return client().post(
        group(name) + "/state",
        fnd::ValueDict{{"groupName", name}, {"pwd", pwd}, {"deviceId", deviceId}, {"deviceState", state}});
}

HttpResult RelayFixture::receiveState(const std::string& name, const std::string& pwd, const std::string& deviceId) {
    return client().get(group(name) + "/state?pwd=" + escape(pwd) + "&deviceId=" + escape(deviceId));
}

// The group must exist before the others can join it. A failed ASSERT leaves only this method, not
// the test that called it, so the test body goes on after the failure is recorded.
void RelayFixture::makeFamily() {
    ASSERT_EQ(createGroup("Family", "secret", "dev-A").json()["result"].asString(), "success");
    ASSERT_EQ(join("Family", "secret", "dev-B").json()["result"].asString(), "success");
    ASSERT_EQ(join("Family", "secret", "dev-C").json()["result"].asString(), "success");
}

}  // namespace relaytest
