#pragma once
// Serves one connection of the service, plain or TLS: reads each request within its bounds
// (header size and time, body size by path; a body and a reply only have to keep moving), hands it
// to the router and writes the reply; a change-signal
// GET turns the connection into an event stream. Each connection runs on a strand of its own; the
// store's replies and the change signal's values are posted to it. Every connection is on the
// roster, which may close it to make room for a new one.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>

#include "server/ChangeSignal.h"
#include "server/ConnectionRoster.h"
#include "server/RelayRouter.h"

namespace relay {

class HttpSession {
public:
    struct Context {
        RelayRouter& router;
        ConnectionRoster& roster;
        // How long a request's body or a reply may make no progress.
        std::chrono::seconds idleTimeout{30};
    };

    static constexpr std::size_t kHeaderLimit = 16u << 10;
    static constexpr int kReadSeconds = 30;
    static constexpr int kKeepAliveSeconds = 15;

    static void serve(boost::asio::ip::tcp::socket socket, Context context);
    static void serveTls(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Context context);
};

}  // namespace relay
