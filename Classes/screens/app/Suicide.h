#pragma once
// The restart prompt: after a restore, a received group state or a full reset the app must start
// again on the replaced database. Its OK ends the process in an orderly way.
#include <functional>
#include <string>

class Suicide {
public:
    // Exit status of a process ended by the prompt; the run command starts the app again on it.
    static constexpr int kRestartExitStatus = 3;

    // Shows the prompt with the title; when a ledger the app could not open was just kept (by a full
    // reset, a restore), the prompt names the file it is kept in.
    static void commit(const std::string& title);
    // The prompt's OK: ends the process.
    static void alertView(int clickedButtonAtIndex);

    // Whether the prompt has asked the process to end.
    static bool restartRequested();
    // How the process ends; by default the main run loop stops and main returns the restart status.
    static void setTerminator(std::function<void()> terminator);
    static void resetForTesting();
};
