#pragma once
// The system's mail handler, for a device without a mail account of the app's own: a mailto:
// link handed to the desktop's URL opener (xdg-open), which starts the person's mail program with
// a new message. The opener is started directly, without a shell.
#include <functional>
#include <string>
#include <vector>

namespace svc {

class MailHandler {
public:
    // "mailto:ADDRESS?subject=SUBJECT&body=BODY" with each field percent-encoded as UTF-8: only
    // letters, digits and "-._~" stay as they are ("@" too in the address), so no text can end a
    // field or add one; line breaks of the body are sent as %0D%0A.
    static std::string mailtoUrl(const std::string& address, const std::string& subject, const std::string& body);

    // Starts the opener with the URL; true when it was started. Anything but a mailto: URL is
    // refused. The system limits one argument to 128 KiB, so a longer URL answers false.
    static bool open(const std::string& url);

    // Starts a program with its arguments without a shell (argv[0] the program, found on the PATH),
    // through the launcher below when tests set one; answers whether it started. The sign-in page of
    // the cloud storage opens this way too.
    static bool launchProgram(const std::vector<std::string>& argv);

    // Starts a program with its arguments (argv[0] the program); answers whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    // Tests record the launch instead; an empty launcher restores the real one.
    static void setLauncher(Launcher launcher);
};

}  // namespace svc
