#include "stopSignals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

namespace {

const struct {
  int signal;
  const char* name;
} kStopSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

volatile sig_atomic_t gFirst = 0;
volatile sig_atomic_t gCount = 0;

// The stop signals are held while one is handled, so only this handler writes.
extern "C" void onStopSignal(int signal) {
  if (gFirst == 0) gFirst = signal;
  if (gCount < 2) gCount = gCount + 1;
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const auto& s : kStopSignals) sigaddset(&set, s.signal);
  return set;
}

}  // namespace

void catchStopSignals() {
  // No SA_RESTART: a call that waits outside waitUntilReady (the loader's) comes back.
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  action.sa_mask = stopSignals();
  sigset_t caught;
  sigemptyset(&caught);
  for (const auto& s : kStopSignals) {
    struct sigaction current = {};
    if (sigaction(s.signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(s.signal, &action, nullptr);
    sigaddset(&caught, s.signal);
  }
  sigprocmask(SIG_UNBLOCK, &caught, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return gFirst; }

int stopSignalNoted() {
  sigset_t pending;
  if (gFirst != 0 || sigpending(&pending) != 0) return gFirst;
  for (const auto& s : kStopSignals) {
    if (sigismember(&pending, s.signal) == 1) return s.signal;
  }
  return 0;
}

bool waitUntilReady(int fd, short events, int givesUpAt, int timeoutMs) {
  // Blocked but in ppoll (`before` has them unblocked since catchStopSignals):
  // a signal between the look at the count and the wait ends the wait
  // instead of being missed.
  const sigset_t stops = stopSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &stops, &before);
  if (gCount < givesUpAt) {
    struct pollfd ready = {fd, events, 0};
    const struct timespec limit = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ::ppoll(&ready, 1, timeoutMs < 0 ? nullptr : &limit, &before);
  }
  // One that came with the readiness is handled here and counts too.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (gCount < givesUpAt) return true;
  errno = EINTR;
  return false;
}

std::string signalName(int signal) {
  for (const auto& s : kStopSignals) {
    if (s.signal == signal) return s.name;
  }
  return "signal " + std::to_string(signal);
}
