#pragma once
// A small SMTP server on 127.0.0.1 that keeps what it is sent: the envelope, the message text and
// the credentials of AUTH PLAIN or AUTH LOGIN. Plain SMTP only: it never offers STARTTLS, and
// refuses it when asked, so a client that insists on TLS sends it nothing.
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackListener.h"

namespace testenv {

class LoopbackSmtpSink {
public:
    struct Options {
        bool offerAuth = true;  // announces AUTH PLAIN LOGIN and wants it before MAIL
        std::string user;       // the credentials it accepts
        std::string password;
    };
    struct Message {
        std::string mailFrom;                 // the address inside MAIL FROM:<...>
        std::vector<std::string> recipients;  // those of RCPT TO:<...>
        std::string data;                     // the message as sent, dot-stuffing undone, CR LF kept
        std::string authUser;                 // empty without AUTH
        std::string authPassword;
    };

    explicit LoopbackSmtpSink(Options options);
    ~LoopbackSmtpSink();
    LoopbackSmtpSink(const LoopbackSmtpSink&) = delete;
    LoopbackSmtpSink& operator=(const LoopbackSmtpSink&) = delete;

    int port() const noexcept { return listener_.port(); }
    std::vector<Message> messages() const;
    // Every command line received, in order (the AUTH exchange included).
    std::vector<std::string> commands() const;

private:
    void converse(int fd);

    Options options_;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::vector<std::string> commands_;
    LoopbackListener listener_;  // last: its thread uses the members above
};

}  // namespace testenv
