#ifndef STOP_SIGNALS_H
#define STOP_SIGNALS_H

#include <string>

// SIGINT, SIGTERM, SIGHUP and SIGQUIT for the whole process, first thing in
// main: each is noted instead of ending it, so that the run can leave its
// files whole and say that it was interrupted. One the caller left ignored
// (nohup, a script's background job) stays ignored; one it left blocked is
// taken, also one that came before. SIGPIPE and SIGXFSZ are ignored: a write
// to a reader that went away or past the file-size limit fails with its
// reason, which the run reports.
void catchStopSignals();

// The number of the first stop signal; 0 while none came.
int stopSignal();
// The same, also for one that came but is not taken yet (held back, or not
// yet handed on by an emulator): for a write that failed as it came.
int stopSignalNoted();

// The one place the run waits: until fd is ready for `events` (poll), or for
// timeoutMs alone with fd -1. False with errno EINTR once `givesUpAt` stop
// signals came (1 or 2), also ones that came before the call; true
// otherwise, also after a timeout or on an error the next transfer reports.
bool waitUntilReady(int fd, short events, int givesUpAt, int timeoutMs = -1);

// "SIGINT", "SIGTERM", "SIGHUP" or "SIGQUIT"; otherwise "signal N".
std::string signalName(int signal);

#endif
