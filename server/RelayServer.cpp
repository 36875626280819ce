/*
 * Runs the listening socket and the threads that serve it. The constructor prepares the data
 * folder, rates, institution data and TLS, and throws when one cannot be used. start() binds,
 * begins accepting and only then starts the threads; each accepted connection becomes a session on
 * a strand of its own. stop() closes the acceptor, ends the event streams, joins the threads and
 * stops the password pool last.
 */
#include "server/RelayServer.h"

#include <sched.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <stdexcept>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "server/HttpSession.h"

namespace relay {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr auto kStreamEndGrace = std::chrono::milliseconds(250);
constexpr auto kAcceptFailureLogInterval = std::chrono::seconds(10);

// The folder is made before the store opens in it, and is its owner's alone.
const std::string& preparedDataDir(const std::string& dir) {
    // Noted before the folder is made, because narrowing applies to a new folder too but is worth
    // a log line only for one that was already there. The path is returned so that the call can
    // sit in the initialiser of store_.
    const bool existed = fnd::Files::isDirectory(dir);
    if (!existed && !fnd::Files::createDirectory(dir)) throw std::runtime_error("cannot create the data folder " + dir);
    if (const auto narrowed = fnd::Files::narrowToOwner(dir); existed && !narrowed.empty())
        fnd::logf("Others could read the data folder %@ (%d files and folders); they are now the owner's alone", dir,
                  static_cast<int>(narrowed.size()));
    return dir;
}

std::optional<RatesTable> loadRates(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::string error;
    auto table = RatesTable::load(path, &error);
    // A file that was asked for and cannot be used stops the service from starting; only an empty
    // path means running without rates.
    if (!table) throw std::runtime_error("--rates " + path + ": " + error);
    fnd::logf("Loaded %@ exchange rates from %@", static_cast<long long>(table->size()), path);
    return table;
}

std::optional<SiteData> loadSiteData(const std::string& dir) {
    if (dir.empty()) return std::nullopt;
    if (!fnd::Files::isDirectory(dir)) throw std::runtime_error("--site-data " + dir + " is not a folder");
    return SiteData(dir);
}

GroupApi::Settings groupSettings(const RelayOptions& o) {
    GroupApi::Settings s;
    s.baseCheckInterval = o.baseCheckInterval;
    s.extendedCheckInterval = o.extendedCheckInterval;
    s.stateTotalBytes = o.heldInitialDataBytes;
    s.minimumAppVersion = o.minimumAppVersion;
    return s;
}

}  // namespace

RelayServer::RelayServer(const RelayOptions& options)
    : options_(options),
      roster_(ConnectionRoster::limitForDescriptors()),
      storeStrand_(asio::make_strand(io_)),
      store_(preparedDataDir(options.dataDir)),
      groups_(store_, signal_, groupSettings(options)),
      batch_(store_, storeStrand_),
      router_(std::make_unique<RelayRouter>(RelayRouter::Parts{groups_, signal_, batch_, passwords_, storeStrand_},
                                            loadRates(options.ratesFile), loadSiteData(options.siteDataDir))),
      acceptor_(asio::make_strand(io_)),
      acceptRetry_(acceptor_.get_executor()),
      acceptFailed_(kAcceptFailureLogInterval) {
    // tls_ stays empty for plain HTTP, and accept() picks the kind of session by that.
    if (!options_.tls()) return;
    tls_.emplace(asio::ssl::context::tls_server);
    // tls_server negotiates the version, so with these switched off TLS 1.2 and later remain.
    tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    boost::system::error_code ec;
    tls_->use_certificate_chain_file(options_.certFile, ec);
    if (ec) throw std::runtime_error("--cert " + options_.certFile + ": " + ec.message());
    tls_->use_private_key_file(options_.keyFile, asio::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("--key " + options_.keyFile + ": " + ec.message());
}

RelayServer::~RelayServer() { stop(); }

std::string RelayServer::baseUrl() const {
    const bool v6 = options_.address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + options_.address + "]" : options_.address;
    return std::string(options_.tls() ? "https://" : "http://") + host + ":" + std::to_string(port_);
}

void RelayServer::start() {
    const tcp::endpoint endpoint(asio::ip::make_address(options_.address), options_.port);
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so ec still holds the first failure
    // when it is reported.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
                                 ec.message());
    // Read back from the socket because with port 0 the system has chosen it.
    port_ = acceptor_.local_endpoint().port();
    // Must come before the threads: run() returns as soon as the context has no work, and the
    // pending accept is what keeps it going.
    accept();
    for (unsigned i = 0; i < ioThreads(); ++i) threads_.emplace_back([this] { io_.run(); });
}

// Reading requests, parsing their JSON and writing replies spread over a few threads, no more than
// the processors the service may run on (more only take turns on them); the store's work stays on
// its one strand.
unsigned RelayServer::ioThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const unsigned processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                    ? static_cast<unsigned>(CPU_COUNT(&allowed))
                                    : std::thread::hardware_concurrency();
    // One processor still gives 2 threads and sixteen give 4. The lower bound also covers
    // hardware_concurrency() answering 0 when it does not know.
    return std::clamp(processors, 2u, 4u);
}

void RelayServer::accept() {
    // The new socket gets its own strand, so handlers run through it do not overlap even though
    // several threads run the context. One accept is pending at a time; each handler starts the
    // next.
    acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
        // stop() closing the acceptor ends up here, and returning without a new accept ends the
        // chain.
        if (ec == asio::error::operation_aborted) return;
        if (ec) return retryAccept(ec);
        acceptBackoff_.succeeded();
        HttpSession::Context context{*router_, roster_, std::chrono::seconds(options_.idleTimeout)};
        if (tls_)
            HttpSession::serveTls(std::move(socket), *tls_, context);
        else
            HttpSession::serve(std::move(socket), context);
        accept();
    });
}

// Out of descriptors (others of the machine took them, or the roster's bound is above what is
// left), the pending connection stays queued: the stalest connection makes room, and accepting
// waits a little, longer each time, instead of spinning on the same failure.
void RelayServer::retryAccept(const boost::system::error_code& ec) {
    acceptFailed_.write("Accepting a connection failed: " + ec.message());
    const bool outOfDescriptors =
        ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
    const bool outOfMemory = ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
    // A connection that ended before it was taken: the next one is taken at once.
    if (!outOfDescriptors && !outOfMemory) return accept();
    // Evicting a connection frees a descriptor, so it is done only for that shortage; when memory
    // is short, accepting just waits.
    if (auto stalest = outOfDescriptors ? roster_.takeStalest() : nullptr) stalest->evict();
    acceptRetry_.expires_after(acceptBackoff_.failed());
    acceptRetry_.async_wait([this](const boost::system::error_code& e) {
        // The timer may already have expired when stop() cancels it, and then e reports no error.
        // The look at the acceptor catches that case.
        if (!e && acceptor_.is_open()) accept();
    });
}

void RelayServer::stop() {
    // Empty before start() and after an earlier stop(), so the destructor may call this again. It
    // must not be called from one of these threads, which would then join itself.
    if (threads_.empty()) return;
    // Posted because the accept handlers and the retry timer use these objects on this strand.
    asio::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ignored;
        acceptRetry_.cancel();
        acceptor_.close(ignored);
    });
    // The handlers below hold this local by reference. That works because the threads are joined
    // before the function returns, so none of them can still be running a handler when it goes.
    asio::steady_timer grace(storeStrand_);
    asio::post(storeStrand_, [this, &grace] {
        // With no stream to end there is nothing to wait for; otherwise the context runs on for
        // the 250 ms of grace.
        if (signal_.closeAll() == 0) return io_.stop();
        // The ended streams' last bytes and their closing still have to go out.
        grace.expires_after(kStreamEndGrace);
        grace.async_wait([this](const boost::system::error_code&) { io_.stop(); });
    });
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    // A check still under way posts its outcome to a context that has stopped, so its request is
    // not handled again.
    passwords_.stop();
}

}  // namespace relay
