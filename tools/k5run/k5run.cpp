// k5run: runs the actions of the Larkspur and Sorrel modules from the command
// line, on the simulated programmer, as the programmer's host software would.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cRunner.h"
#include "commandLine.h"
#include "fileIo.h"
#include "runnerLine.h"
#include "stopSignals.h"
#include "tRunOptions.h"

namespace {

std::string runnerFolder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  const std::string::size_type slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Output that may wait gets a description of the run's own without waiting
// (O_NONBLOCK on the caller's would reach its sharers), where a new one
// keeps its place: a pipe or a FIFO, or a terminal that is no
// pseudo-terminal's master end (a new open of which is a new terminal). A
// regular file or a block device is written at the caller's offset, a
// socket without waiting (send), anything else as the caller gave it.
bool opensAnew(int fd) {
  struct stat st;
  int number = 0;
  if (::fstat(fd, &st) != 0) return false;
  return S_ISFIFO(st.st_mode) ||
         (S_ISCHR(st.st_mode) && ::isatty(fd) == 1 && ::ioctl(fd, TIOCGPTN, &number) != 0);
}

// A standard descriptor the caller closed would go to the first file the run
// opens, and the run's output into that file: each gets /dev/null instead.
bool openStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF &&
        ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
      return false;
    }
    if (fd == STDIN_FILENO || !opensAnew(fd)) continue;
    const int own = reopened(fd, O_WRONLY);
    if (own < 0) continue;
    ::dup2(own, fd);
    ::close(own);
  }
  return true;
}

// Standard output is closed with a check as the run ends: an error there
// (one a file system keeps for the close) fails the run.
int ended(int code) {
  if (closeStandardOutput()) return code;
  sayLine(std::string("standard output: cannot write: ") + std::strerror(errno));
  return code == kExitOk ? kExitFailed : code;
}

}  // namespace

int main(int argc, char** argv) {
  catchStopSignals();
  if (!openStandardDescriptors()) return kExitFailed;
  tRunOptions options;
  const int read = readCommandLine(argc, argv, options);
  if (read >= 0) return ended(read);
  cRunner runner(options, runnerFolder());
  return ended(runner.run());
}
