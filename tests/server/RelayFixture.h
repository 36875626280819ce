#pragma once
// A running brivane-sync (in this process, on a free loopback port, with a fresh data folder) and
// the requests of the app's sync client, sent over HTTP exactly as the app words them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/RelayOptions.h"
#include "server/RelayServer.h"
#include "server/RelayTestClient.h"

namespace relaytest {

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

class RelayFixture : public ::testing::Test {
protected:
    // Starts the service after configure() had its say on the options.
    void SetUp() override;
    void TearDown() override;
    virtual void configure(relay::RelayOptions&) {}

    // Starts the service with `options` (port 0 and the fixture's data folder unless set).
    void startService();
    // Stops it and starts a new one on the same data folder and port.
    void restartService();
    // A client of the service, sending from `localAddress` when it is set.
    RelayTestClient client() const {
        RelayTestClient c(server->baseUrl());
        c.from(localAddress);
        return c;
    }

    static std::string escape(const std::string& text);
    static std::string group(const std::string& name) { return "/sync/v1/group/" + escape(name); }

    HttpResult createGroup(const std::string& name, const std::string& pwd, const std::string& deviceId,
                           const std::string& deviceName = "Kitchen tablet");
    HttpResult join(const std::string& name, const std::string& pwd, const std::string& deviceId,
                    const std::string& deviceName = "Phone");
    HttpResult checkVersion(const std::string& name, const std::string& pwd, const std::string& deviceId,
                            const std::string& version = "4.2");
    HttpResult deviceList(const std::string& name, const std::string& pwd);
    HttpResult upload(const std::string& name, const std::string& pwd, const std::string& deviceId,
                      const std::string& uuid, const std::string& payload);
    HttpResult download(const std::string& name, const std::string& pwd, const std::string& deviceId, long after,
                        const char* request = "update");
    HttpResult acknowledge(const std::string& name, const std::string& pwd, const std::string& deviceId, long seq);
    HttpResult makePrimary(const std::string& name, const std::string& pwd, const std::string& deviceId);
    HttpResult removeDevice(const std::string& name, const std::string& pwd, const std::string& deviceId);
    HttpResult sendState(const std::string& name, const std::string& pwd, const std::string& deviceId,
                         const std::string& state);
    HttpResult receiveState(const std::string& name, const std::string& pwd, const std::string& deviceId);

    // A group "Family" (password "secret") with the primary "dev-A" and the members "dev-B", "dev-C".
    void makeFamily();

    TempDir dataDir;
    relay::RelayOptions options;
    std::string localAddress;
    std::unique_ptr<relay::RelayServer> server;
};

}  // namespace relaytest
