#pragma once
// Serves one connection of the service, plain or TLS: reads each request within its bounds
// (header size, body size by path), hands it to the router and writes the reply; a change-signal
// GET turns the connection into an event stream. Each connection runs on a strand of its own; the
// store's replies and the change signal's values are posted to it. Every connection is on the
// roster, which may close it to make room for a new one.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "server/ChangeSignal.h"
#include "server/ConnectionRoster.h"
#include "server/RelayRouter.h"

namespace relay {

class HttpSession {
public:
    struct Context {
        RelayRouter& router;
        ConnectionRoster& roster;
    };

    static constexpr std::size_t kHeaderLimit = 16u << 10;
    static constexpr int kReadSeconds = 30;
    static constexpr int kKeepAliveSeconds = 15;

    static void serve(boost::asio::ip::tcp::socket socket, Context context);
    static void serveTls(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls, Context context);
};

}  // namespace relay
