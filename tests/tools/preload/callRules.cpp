/*
 * Reads the four K5RUN_PRELOAD_* variables into one tRule each and applies them around each caught
 * call. readRules sends each variable through split, which takes the call name and an optional
 * substring, and then through a reader for its kind: a FIFO path, a signal list or an errno. Any
 * value it cannot use goes to refuse, which writes through the real write and exits with 125. At a
 * call, beforeCall holds on the FIFO, then raises signals, then returns the errno to fail with;
 * afterCall raises the after-signals. Hold and raise rules fire once, through the atomic spent
 * flag; the fail rule fires on every match.
 */
#include "callRules.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rawText.h"
#include "realCalls.h"

namespace {

// split turns an index in this array into an eCall, and callName reads it back, so the order has
// to follow eCall's.
const char* const kCallNames[] = {"fchmod", "fsync", "rename", "link",  "unlink", "flock",
                                  "open",   "read",  "write",  "fstat", "close"};
const int kCalls = sizeof kCallNames / sizeof kCallNames[0];

// Apart from every exit code k5run has.
const int kExitBadValue = 125;
// A ninth signal in one variable is refused.
const int kMostSignals = 8;

struct tRule {
  bool set = false;
  eCall call = cOpen;
  int value = 0;  // the errno
  int signals[kMostSignals] = {};
  int signalCount = 0;
  char fifo[PATH_MAX] = {};
  const char* substring = "";  // in the environment itself; "" matches any path
  // Set through exchange in takes, so even with several threads only one call gets the hold or
  // raise.
  std::atomic<bool> spent{false};
};

tRule gHold;
tRule gRaise;
tRule gRaiseAfter;
tRule gFail;

[[noreturn]] void refuse(const char* variable, const char* value, const char* why) {
  // appendText cuts whatever does not fit, so a very long value gives a shortened line rather than
  // an overflow.
  char line[3 * PATH_MAX];
  std::size_t at = appendText(line, sizeof line, 0, "k5run_preload: ");
  at = appendText(line, sizeof line, at, variable);
  at = appendText(line, sizeof line, at, "=");
  at = appendText(line, sizeof line, at, value);
  at = appendText(line, sizeof line, at, ": ");
  at = appendText(line, sizeof line, at, why);
  at = appendText(line, sizeof line, at, "\n");
  // The resolved next write is used, so the message does not go back through the library's own
  // write.
  realCalls().write(STDERR_FILENO, line, at);
  ::_exit(kExitBadValue);
}

// A whole decimal number in [1, limit), or 0.
int numberBelow(const char* text, long limit) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  // strtol would accept leading spaces and a sign; the first-character test refuses them, e.g.
  // "+5" and " 5" both give 0, and so do "12x" and "0".
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || n < 1 || n >= limit) return 0;
  return static_cast<int>(n);
}

int errnoOf(const char* text) {
  const int kLargestErrno = 4095;
  // A number is tried first; otherwise every errno from 1 up is named with strerrorname_np until
  // one equals the text, such as "EIO".
  if (const int n = numberBelow(text, kLargestErrno + 1)) return n;
  for (int e = 1; e <= kLargestErrno; ++e) {
    const char* name = ::strerrorname_np(e);
    if (name != nullptr && std::strcmp(name, text) == 0) return e;
  }
  return 0;
}

// "<call>:<second>[:<substring>]": the call and the substring into the
// rule, the second field into `second`.
void split(const char* variable, const char* value, tRule& rule, char* second) {
  const char* colon = std::strchr(value, ':');
  if (colon == nullptr) refuse(variable, value, "not <call>:<value>[:<path substring>]");
  int call = 0;
  // Both the length and the text must agree, so "open" does not match a call field of "openx" or
  // "ope".
  while (call < kCalls &&
         (std::strlen(kCallNames[call]) != static_cast<std::size_t>(colon - value) ||
          std::strncmp(kCallNames[call], value, colon - value) != 0)) {
    ++call;
  }
  if (call == kCalls) {
    char why[128];
    std::size_t at = appendText(why, sizeof why, 0, "no such call (");
    for (int c = 0; c < kCalls; ++c) {
      at = appendText(why, sizeof why, appendText(why, sizeof why, at, c == 0 ? "" : ", "),
                      kCallNames[c]);
    }
    appendText(why, sizeof why, at, ")");
    refuse(variable, value, why);
  }
  rule.call = static_cast<eCall>(call);
  // The second field ends at the next colon, so it cannot hold one; everything after that colon,
  // colons included, becomes the substring.
  const char* end = std::strchr(colon + 1, ':');
  const std::size_t length =
      end != nullptr ? static_cast<std::size_t>(end - colon - 1) : std::strlen(colon + 1);
  // Refuses "open:" and "open::x".
  if (length == 0 || length >= PATH_MAX) refuse(variable, value, "no value after the call");
  appendText(second, PATH_MAX, 0, colon + 1, length);
  rule.substring = end != nullptr ? end + 1 : "";
  rule.set = true;
}

// Each reads a variable's second field into its rule; false when it is no
// value of that kind.
bool readFifo(char* text, tRule& rule) {
  appendText(rule.fifo, sizeof rule.fifo, 0, text);
  return true;
}

// "<signal>[,<signal>...]".
bool readSignals(char* text, tRule& rule) {
  // Each comma in second is cut to '\0', and the count grows after each item: "10,12" gives
  // signals 10 and 12 with a count of 2, while "10,,12" fails on the empty item.
  for (char* next = text; next != nullptr; ++rule.signalCount) {
    char* comma = std::strchr(next, ',');
    if (comma != nullptr) *comma = '\0';
    if (rule.signalCount == kMostSignals) return false;
    rule.signals[rule.signalCount] = numberBelow(next, NSIG);
    if (rule.signals[rule.signalCount] == 0) return false;
    next = comma != nullptr ? comma + 1 : nullptr;
  }
  return true;
}

bool readErrno(char* text, tRule& rule) {
  rule.value = errnoOf(text);
  return rule.value != 0;
}

void readRule(const char* variable, tRule& rule, bool (*read)(char*, tRule&), const char* what) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] == '\0') return;
  char second[PATH_MAX];
  split(variable, value, rule, second);
  // readFifo always succeeds, so the empty reason given for HOLD is never shown.
  if (!read(second, rule)) refuse(variable, value, what);
}

// The substring anywhere in the path, or, ending in '$', at its end.
bool holds(const char* path, const char* substring) {
  const std::size_t length = std::strlen(substring);
  // With '$', the text before it is compared with the end of the path: path "/d/f" with "f$"
  // compares the last byte, "f", with "f".
  if (length == 0 || substring[length - 1] != '$') return std::strstr(path, substring) != nullptr;
  const std::size_t size = std::strlen(path);
  return size + 1 >= length && std::strncmp(path + size + 1 - length, substring, length - 1) == 0;
}

bool matches(const tRule& rule, eCall call, const char* path, const char* path2) {
  if (!rule.set || rule.call != call) return false;
  // For two-path calls such as rename, either path can match.
  return holds(path, rule.substring) || (path2 != nullptr && holds(path2, rule.substring));
}

// The first matching call only.
bool takes(tRule& rule, eCall call, const char* path, const char* path2) {
  // matches is tested first, so only a matching call can set spent.
  return matches(rule, call, path, path2) && !rule.spent.exchange(true);
}

// Until the test writes a byte or closes its end; a signal does not end it.
void hold() {
  int fd = -1;
  // Opening a FIFO for reading blocks until a writer opens it; only EINTR retries.
  do {
    fd = realCalls().open(gHold.fifo, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    char why[64];
    appendText(why, sizeof why, appendText(why, sizeof why, 0, "cannot open the FIFO: "),
               ::strerrorname_np(errno));
    refuse("K5RUN_PRELOAD_HOLD", std::getenv("K5RUN_PRELOAD_HOLD"), why);
  }
  char byte = 0;
  // read gives 1 for a byte and 0 once every writer has closed, and both end the hold; only EINTR
  // reads again.
  while (realCalls().read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

void raiseAll(const tRule& rule) {
  for (int i = 0; i < rule.signalCount; ++i) ::raise(rule.signals[i]);
}

}  // namespace

const char* callName(eCall call) { return kCallNames[call]; }

void readRules() {
  readRule("K5RUN_PRELOAD_HOLD", gHold, readFifo, "");
  readRule("K5RUN_PRELOAD_RAISE", gRaise, readSignals, "no signal number");
  readRule("K5RUN_PRELOAD_RAISE_AFTER", gRaiseAfter, readSignals, "no signal number");
  readRule("K5RUN_PRELOAD_FAIL", gFail, readErrno, "no errno name or number");
}

bool ruleFor(eCall call) {
  const auto waiting = [call](const tRule& rule) {
    return rule.set && rule.call == call && !rule.spent;
  };
  // The fail rule counts for as long as it is set; the others count only until spent, after which
  // their call no longer needs its paths worked out.
  return (gFail.set && gFail.call == call) || waiting(gHold) || waiting(gRaise) ||
         waiting(gRaiseAfter);
}

int beforeCall(eCall call, const char* path, const char* path2) {
  if (takes(gHold, call, path, path2)) hold();
  if (takes(gRaise, call, path, path2)) raiseAll(gRaise);
  // Fail is tested after hold and raise, so a held or raised call can still fail.
  return matches(gFail, call, path, path2) ? gFail.value : 0;
}

void afterCall(eCall call, const char* path, const char* path2) {
  if (takes(gRaiseAfter, call, path, path2)) raiseAll(gRaiseAfter);
}
