#pragma once
// The running service: the store, the change signal, the rates and site data, and the listener,
// served by a few I/O threads of its own: each connection on a strand, the store with the groups
// and the change signal on one strand; the slow password hashing runs on a small pool beside them.
// Construction opens and loads everything and raises std::runtime_error with a readable message
// when something is wrong; start() listens.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/foundation/AcceptBackoff.h"
#include "Platform/foundation/OccasionalLog.h"
#include "server/ChangeSignal.h"
#include "server/ConnectionRoster.h"
#include "server/GroupApi.h"
#include "server/GroupStore.h"
#include "server/PasswordPool.h"
#include "server/RelayOptions.h"
#include "server/RelayRouter.h"
#include "server/StoreBatch.h"

namespace relay {

class RelayServer {
public:
    explicit RelayServer(const RelayOptions& options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Binds and listens (raising std::runtime_error when it cannot), then serves on its own thread.
    void start();
    // Ends every event stream and connection and waits for the thread. Safe to call twice.
    void stop();

    unsigned short port() const noexcept { return port_; }
    // "http://127.0.0.1:8470" (or https).
    std::string baseUrl() const;

private:
    void accept();
    void retryAccept(const boost::system::error_code& ec);
    static unsigned ioThreads();

    RelayOptions options_;
    // Before the I/O context: connections leave it when the context destroys them.
    ConnectionRoster roster_;
    boost::asio::io_context io_;
    boost::asio::strand<boost::asio::io_context::executor_type> storeStrand_;
    GroupStore store_;
    ChangeSignal signal_;
    GroupApi groups_;
    StoreBatch batch_;
    PasswordPool passwords_;
    std::unique_ptr<RelayRouter> router_;
    std::optional<boost::asio::ssl::context> tls_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptRetry_;
    fnd::AcceptBackoff acceptBackoff_;
    fnd::OccasionalLog acceptFailed_;
    std::vector<std::thread> threads_;
    unsigned short port_ = 0;
};

}  // namespace relay
