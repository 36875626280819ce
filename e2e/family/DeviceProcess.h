#pragma once
// One device of a family test: a `brivane --driver` process with its own Documents folder, told
// what to do through the driver's commands on its standard input.
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>

#include "Platform/foundation/Value.h"

namespace family {

// How long a step of a family test may wait for what it waits for before the test takes it for a
// fault: a bound for a hang, far beyond what any step takes on a busy machine. Every wait ends with
// the event itself (a reply, a row, a status the device reports), never by the time it took.
constexpr double kPatience = 300;

class DeviceProcess {
public:
    // `settings` become the process's BRIVANE_<NAME> variables.
    DeviceProcess(std::string name, std::string documents, std::map<std::string, std::string> settings);
    ~DeviceProcess();
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;

    // Starts the program and waits until it serves its screen.
    void start();
    // Starts it and waits until its ledger has settled (a new one takes a second); false when it
    // did not within the patience.
    bool startSettled();
    // Ends it as an interrupt does and waits for it.
    void stop();
    // Ends it at once, as a power cut would (SIGKILL), and waits for it.
    void kill();
    bool running() const { return pid_ > 0; }

    // Sends one command and answers the driver's reply to it; null when none came in time. A reply
    // that comes after its command was given up on is passed over, never taken for a later one's.
    fnd::Value command(const fnd::Value& command, double seconds = kPatience);
    const std::string& name() const { return name_; }
    std::string databasePath() const { return documents_ + "/brivane.db"; }
    // What the program wrote to standard error so far.
    std::string log() const;

private:
    void end(int signal);
    std::string readLine(double seconds);

    std::string name_;
    std::string documents_;
    std::map<std::string, std::string> settings_;
    pid_t pid_ = -1;
    int in_ = -1;   // the program's standard input
    int out_ = -1;  // its standard output
    std::string pending_;
    int unanswered_ = 0;  // commands given up on whose replies are still to come
};

// Waits until `done` holds, at most `seconds` of real time (the devices run on the system clock).
bool waitFor(const std::function<bool()>& done, double seconds = kPatience);

}  // namespace family
