/*
 * Plays the server side of an SMTP session and records it for a test to look at. The listener's
 * thread runs converse() for one connection at a time: LineReader cuts the stream into lines, the
 * loop answers each verb, and DATA stores a copy of the message built up so far. Messages and
 * commands are shared with the test's thread, so both sides take the mutex and the getters return
 * copies.
 */
#include "support/LoopbackSmtpSink.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "Platform/foundation/Base64.h"

namespace testenv {
namespace {

// Lines of one connection, CR LF taken off; false once the peer is gone or quiet for 10 seconds.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {
        // Makes recv fail after 10 silent seconds, so a stalled client cannot hold the listener's
        // thread, and with it the join in stop(), for ever.
        timeval quiet{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    }
    bool next(std::string& line) {
        // The whole buffer is searched again after each recv, so a CR LF split over two reads is
        // still found. Bytes after the line stay for the next call.
        for (auto end = buffer_.find("\r\n");; end = buffer_.find("\r\n")) {
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

std::string decoded(const std::string& base64) {
    const auto bytes = fnd::Base64::decode(base64);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Takes the text from the first open mark to the next close mark: "FROM:<box> SIZE=9" gives "box".
// A missing mark gives an empty string, and so does "<>".
std::string between(const std::string& text, char open, char close) {
    const auto from = text.find(open);
    const auto to = text.find(close, from == std::string::npos ? 0 : from);
    return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from + 1, to - from - 1);
}

}  // namespace

LoopbackSmtpSink::LoopbackSmtpSink(Options options)
    : options_(std::move(options)), listener_([this](int fd) { converse(fd); }) {}

LoopbackSmtpSink::~LoopbackSmtpSink() { listener_.stop(); }

std::vector<LoopbackSmtpSink::Message> LoopbackSmtpSink::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> LoopbackSmtpSink::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void LoopbackSmtpSink::converse(int fd) {
    LineReader in(fd);
    const auto reply = [fd](const std::string& line) { LoopbackListener::writeAll(fd, line + "\r\n"); };
    const auto read = [&](std::string& line) {
        if (!in.next(line)) return false;
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
        return true;
    };
    // Asks for one more line of an AUTH exchange unless the command already carried it.
    const auto answerTo = [&](const std::string& prompt, std::string given) {
        if (given.empty()) {
            reply("334 " + prompt);
            if (!read(given)) return std::string();
        }
        return decoded(given);
    };

    Message current;
    // Without AUTH on offer, MAIL is open from the start.
    bool authenticated = !options_.offerAuth;
    reply("220 sink.test ESMTP");
    for (std::string line; read(line);) {
        const std::string verb = upper(line.substr(0, line.find(' ')));
        const std::string rest = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (verb == "EHLO") {
            // A hyphen after the code announces a further line and a space marks the last one, so
            // 8BITMIME has to stay at the end.
            reply("250-sink.test");
            if (options_.offerAuth) reply("250-AUTH PLAIN LOGIN");
            reply("250 8BITMIME");
        } else if (verb == "HELO") {
            reply("250 sink.test");
        } else if (verb == "AUTH") {
            const std::string mechanism = upper(rest.substr(0, rest.find(' ')));
            const std::string initial = rest.find(' ') == std::string::npos ? "" : rest.substr(rest.find(' ') + 1);
            if (mechanism == "PLAIN") {
                const std::string plain = answerTo("", initial);  // authorization \0 user \0 password
                const auto first = plain.find('\0');
                // "\0box\0pw" has its zero bytes at 0 and 4, so the user is substr(1, 3) and the
                // password starts at 5. With no zero byte at all, first + 1 wraps to 0 and this
                // search fails as well.
                const auto second = plain.find('\0', first + 1);
                if (first != std::string::npos && second != std::string::npos) {
                    current.authUser = plain.substr(first + 1, second - first - 1);
                    current.authPassword = plain.substr(second + 1);
                }
            } else if (mechanism == "LOGIN") {
                current.authUser = answerTo("VXNlcm5hbWU6", initial);
                // The command can carry the first answer only, so this one is asked for each time.
                current.authPassword = answerTo("UGFzc3dvcmQ6", "");
            }
            authenticated = current.authUser == options_.user && current.authPassword == options_.password;
            reply(authenticated ? "235 2.7.0 Authentication successful"
                                : "535 5.7.8 Authentication credentials invalid");
        } else if (verb == "MAIL") {
            if (!authenticated) {
                reply("530 5.7.0 Authentication required");
                continue;
            }
            current.mailFrom = between(rest, '<', '>');
            current.recipients.clear();
            reply("250 OK");
        } else if (verb == "RCPT") {
            current.recipients.push_back(between(rest, '<', '>'));
            reply("250 OK");
        } else if (verb == "DATA") {
            reply("354 End data with <CR><LF>.<CR><LF>");
            current.data.clear();
            std::string dataLine;
            // Uses in.next rather than read, so the message text stays out of commands_. A lone
            // dot ends it; "..x" loses one dot and is kept as ".x".
            while (in.next(dataLine) && dataLine != ".")
                current.data += (dataLine.rfind('.', 0) == 0 ? dataLine.substr(1) : dataLine) + "\r\n";
            {
                // Stored before the reply, so a client that has read "250 OK queued" finds the
                // message in messages(). The copy leaves current with its credentials for the next
                // MAIL on this connection.
                std::lock_guard lock(mutex_);
                messages_.push_back(current);
            }
            reply("250 OK queued");
        } else if (verb == "STARTTLS") {
            reply("454 4.7.0 TLS not available");
        } else if (verb == "QUIT") {
            reply("221 Bye");
            break;
        } else if (verb == "RSET" || verb == "NOOP") {
            reply("250 OK");
        } else {
            reply("502 Command not implemented");
        }
    }
    ::close(fd);
}

}  // namespace testenv
