// The standard streams a run is given: written where the caller's
// description is (at its offset in a regular file or a block device, on a
// pseudo-terminal's master end as it is, into a socket); a read-out that
// waits on a description the run shares, ended by two stop signals, and a
// pipeline whose reader died of the same Ctrl-C, which interrupts the run
// rather than failing it; help given up by a stop signal; standard output
// closed with a check; and a stop signal that comes while the run sets its
// streams up.
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>

#include <cstdio>

#include "k5runTestSupport.h"

namespace {

const uid_t kOther = 65534;

// Lines of a run as a test compares them whole: the progress lines without
// their times, and the summary's wall times without their values.
std::vector<std::string> steady(const std::vector<std::string>& lines) {
  std::vector<std::string> kept = lines;
  for (std::string& line : kept) {
    const std::string::size_type bus = line.find("  bus ");
    if (bus != std::string::npos) line.erase(bus);
    if (line.rfind("wall time:", 0) == 0) line.erase(line.find(':') + 1);
  }
  return kept;
}

std::vector<std::string> steadyLines(const std::string& text) {
  return steady(tRunResult::linesOf(text));
}

// What a run that read out well said (steady lines), as one whose read-out
// did not land says it: no "wrote" line, and `result` with `error`.
std::vector<std::string> withVerdict(const std::vector<std::string>& good,
                                     const std::string& result, const std::string& error) {
  std::vector<std::string> lines;
  for (const std::string& line : good) {
    if (line.rfind("wrote:", 0) != 0) lines.push_back(line);
  }
  EXPECT_GE(lines.size(), 3u);
  lines.resize(lines.size() < 3 ? 0 : lines.size() - 3);
  lines.push_back("result:     " + result);
  lines.push_back("error:      " + error);
  lines.push_back("k5run: " + result);
  return lines;
}

std::string textOf(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A loop device over a file, detached when it goes. `device` is empty, and
// `why` says why, where none could be attached.
struct tLoopDevice {
  std::string device;
  std::string why;

  explicit tLoopDevice(const std::string& file) {
    if (::geteuid() != 0) {
      why = "needs root, to attach a loop device";
      return;
    }
    if (::access("/dev/loop-control", F_OK) != 0) {
      why = "no /dev/loop-control: the system has no loop devices";
      return;
    }
    if (std::system("command -v losetup >/dev/null 2>&1") != 0) {
      why = "no losetup";
      return;
    }
    FILE* losetup = ::popen(("losetup --find --show '" + file + "' 2>&1").c_str(), "r");
    if (losetup == nullptr) {
      why = std::string("popen: ") + std::strerror(errno);
      return;
    }
    char said[512] = {};
    std::string line = std::fgets(said, sizeof said, losetup) != nullptr ? said : "";
    const int status = ::pclose(losetup);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (status == 0 && line.rfind("/dev/loop", 0) == 0) {
      device = line;
    } else {
      why = "losetup could not attach a loop device: " + line;
    }
  }
  ~tLoopDevice() {
    if (!device.empty()) {
      EXPECT_EQ(std::system(("losetup --detach " + device).c_str()), 0);
    }
  }
};

class K5RunStreams : public tK5RunTest {
protected:
  // The next run's standard output is the file open in fd, through the
  // description the test has.
  void shareAsStandardOutput(int fd) {
    mBeforeExec = [fd] {
      if (::dup2(fd, STDOUT_FILENO) < 0) ::_exit(127);
    };
  }

  // `{ printf HEADER:; k5run read -; printf :TRAILER; } > file` on the file
  // open in fd, with the chip c.chip.
  tRunResult readOutBetweenHeaderAndTrailer(int fd) {
    EXPECT_EQ(::write(fd, "HEADER:", 7), 7);
    shareAsStandardOutput(fd);
    const tRunResult r = run({"read", "-", "--chip", "c.chip"});
    mBeforeExec = nullptr;
    EXPECT_EQ(::write(fd, ":TRAILER", 8), 8);
    return r;
  }
  // The bytes that puts into an empty file.
  std::vector<unsigned char> headerReadOutTrailer() const {
    const std::string text = "HEADER:" + textOf(chipBytes(path("c.chip"))) + ":TRAILER";
    return std::vector<unsigned char>(text.begin(), text.end());
  }

  // The next run's standard output: one end of a socket pair with little
  // room; the test's end is returned, and the run's goes from the test once
  // the run has started (closeHeldWriteEnds).
  int socketAsStandardOutput() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      ADD_FAILURE() << "socketpair: " << std::strerror(errno);
      return -1;
    }
    const int small = 4096;
    EXPECT_EQ(::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    EXPECT_EQ(::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    const int runEnd = ends[1];
    const std::function<void()> before = mBeforeExec;
    mBeforeExec = [before, runEnd] {
      if (before) before();
      if (::dup2(runEnd, STDOUT_FILENO) < 0) ::_exit(127);
    };
    mHeldWriteEnds.push_back(runEnd);
    return ends[0];
  }

  // True when the run's descriptor fd is on a description it opened anew:
  // one with O_NONBLOCK, which the tests never set on theirs.
  static bool openedAnew(pid_t run, int fd) {
    std::ifstream in("/proc/" + std::to_string(run) + "/fdinfo/" + std::to_string(fd));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("flags:", 0) == 0) {
        return (std::stoul(line.substr(6), nullptr, 8) & O_NONBLOCK) != 0;
      }
    }
    ADD_FAILURE() << "no flags for the run's descriptor " << fd;
    return false;
  }

  // What `read - --chip <chip>` says on standard error where all goes well
  // (standard output a file), as `steady` has it.
  std::vector<std::string> readOutSaid(const std::string& chip) {
    const tRunResult good = run({"read", "-", "--chip", chip});
    EXPECT_EQ(good.exitCode, 0) << good.described();
    return steady(good.errLines());
  }
};

// `>> log 2>&1`: standard output and error are one description, which
// appends. A description of the run's own, opened through /proc/self/fd,
// would have neither the offset nor O_APPEND: the old lines and the run's two
// streams would write over each other.
TEST_F(K5RunStreams, AnAppendedLogKeepsItsLinesAndTakesTheRunsAfterThem) {
  writeChipFile("c.chip", 1024);
  const std::vector<std::string> args = {"read", "out.bin", "--chip", "c.chip"};
  const tRunResult good = run(args);
  ASSERT_EQ(good.exitCode, 0) << good.described();
  ASSERT_EQ(::unlink(path("out.bin").c_str()), 0);
  const std::string old = "line 1\nline 2\n";
  writeBytes(path("log"), std::vector<unsigned char>(old.begin(), old.end()));
  const int log = ::open(path("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(log, 0);
  mBeforeExec = [log] {
    if (::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0) ::_exit(127);
  };
  const tRunResult r = run(args);
  ::close(log);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  // The module's lines and the progress, then the summary.
  std::vector<std::string> expected = {"line 1", "line 2"};
  for (const std::string& text : {good.err, good.out}) {
    const std::vector<std::string> lines = steadyLines(text);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(steadyLines(textOf(fileBytes(path("log")))), expected);
  EXPECT_EQ(fileBytes(path("out.bin")), chipBytes(path("c.chip")));
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "c.chip", "log", "out.bin"}));
}

// `{ printf HEADER:; k5run read -; printf :TRAILER; } > out.bin`: the
// read-out lands at the offset the caller's description has, and moves it
// for the caller's next write.
TEST_F(K5RunStreams, AReadOutIntoASharedFileLandsAtItsOffset) {
  writeChipFile("c.chip", 1024);
  const std::vector<std::string> said = readOutSaid("c.chip");
  const int fd = ::open(path("out.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const tRunResult r = readOutBetweenHeaderAndTrailer(fd);
  ::close(fd);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(steady(r.errLines()), said);
  EXPECT_EQ(fileBytes(path("out.bin")), headerReadOutTrailer());
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "c.chip", "out.bin"}));
}

// The same onto a block device (a loop device over a file in the test's
// folder): a new open of the device would start at offset 0, so the
// read-out would land over the header and the trailer over the read-out.
TEST_F(K5RunStreams, AReadOutIntoABlockDeviceLandsAtItsOffset) {
  writeChipFile("c.chip", 1024);
  const std::vector<std::string> said = readOutSaid("c.chip");
  const std::vector<unsigned char> blank(4096, '.');
  writeBytes(path("disk.img"), blank);
  std::vector<unsigned char> expected = headerReadOutTrailer();
  expected.insert(expected.end(), blank.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                  blank.end());
  tRunResult r;
  {
    const tLoopDevice loop(path("disk.img"));
    if (loop.device.empty()) GTEST_SKIP() << loop.why;
    const int fd = ::open(loop.device.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << loop.device << ": " << std::strerror(errno);
    r = readOutBetweenHeaderAndTrailer(fd);
    // Into the file under the device before it is detached.
    EXPECT_EQ(::fsync(fd), 0);
    ::close(fd);
  }
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(steady(r.errLines()), said);
  EXPECT_EQ(fileBytes(path("disk.img")), expected);
}

// A pseudo-terminal's master end as standard output (a terminal emulator's
// or a script's own pty): a new open of it would be a new terminal that
// nobody reads, so the run writes on the one it was given, and the slave
// end reads what it wrote. A mark the test writes after the run's end comes
// after all of it.
TEST_F(K5RunStreams, APseudoTerminalsMasterEndIsWrittenAsItIs) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  struct termios raw;
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
  shareAsStandardOutput(master);
  const tRunResult r = run({"--version"});
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(::write(master, "#", 1), 1);
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (shown.empty() || shown.back() != '#') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    ASSERT_GT(left.count(), 0) << "the mark never came after " << shown;
    struct pollfd ready = {slave, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) != 1) continue;
    char chunk[256];
    const ssize_t got = ::read(slave, chunk, sizeof chunk);
    ASSERT_GT(got, 0) << std::strerror(errno);
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(master);
  ::close(slave);
  EXPECT_EQ(shown, "k5run 1.0\n#");
}

// A socket as standard output (a supervisor's log socket, systemd's
// StandardOutput=socket): the run cannot open it anew, writes on the one it
// was given, and the other end receives the read-out whole.
TEST_F(K5RunStreams, AReadOutIntoASocketArrivesWhole) {
  writeChipFile("c.chip", 1024);
  const std::vector<std::string> said = readOutSaid("c.chip");
  const int end = socketAsStandardOutput();
  ASSERT_GE(end, 0);
  const tStarted started = start({"read", "-", "--chip", "c.chip"});
  mBeforeExec = nullptr;
  closeHeldWriteEnds();
  const std::string received = readToEnd(end, started.pid, "the read-out to end");
  ::close(end);
  const tRunResult r = finish(started);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(steady(r.errLines()), said);
  EXPECT_EQ(received, textOf(chipBytes(path("c.chip"))));
}

// A read-out that waits on a description the run shares, one it could not
// open anew: a socket nobody reads, and another user's pipe (the test's;
// the run is that user). The first SIGINT lets the write go on; the second
// gives it up, and the run is interrupted. The reader has a prefix of the
// read-out, no byte twice.
TEST_F(K5RunStreams, TwoSignalsEndAReadOutThatWaitsOnTheCallersDescription) {
  writeChipFile("big.chip", 0x10000);
  const std::vector<unsigned char> chip = fileBytes(path("big.chip"));
  const std::string words = textOf(chipBytes(path("big.chip")));
  const std::vector<std::string> said = readOutSaid("big.chip");
  for (const bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "a socket" : "another user's pipe");
    int end = -1;
    if (socket) {
      end = socketAsStandardOutput();
    } else {
      if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
      ASSERT_EQ(::chown(mFolder.c_str(), kOther, kOther), 0);
      ASSERT_EQ(::chown(path("big.chip").c_str(), kOther, kOther), 0);
      mBeforeExec = [] {
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(127);
      };
      end = holdOutput(STDOUT_FILENO, 4096).readEnd;
    }
    ASSERT_GE(end, 0);
    const tStarted started = start({"read", "-", "--chip", "big.chip"});
    mBeforeExec = nullptr;
    closeHeldWriteEnds();
    ASSERT_TRUE(waitUntilItWaitsAgain(started.pid)) << "the run ended before it waited";
    // On the test's own description.
    EXPECT_FALSE(openedAnew(started.pid, STDOUT_FILENO));
    ASSERT_EQ(::kill(started.pid, SIGINT), 0);
    EXPECT_TRUE(waitUntilItWaitsAgain(started.pid)) << "one signal gave the read-out up";
    ASSERT_EQ(::kill(started.pid, SIGINT), 0);
    EXPECT_FALSE(waitUntilItWaitsAgain(started.pid)) << "the run waits after the second signal";
    const std::string received = readToEnd(end, started.pid, "the read-out to end");
    ::close(end);
    const tRunResult r = finish(started);
    EXPECT_EQ(r.exitCode, 3) << r.described();
    EXPECT_EQ(steady(r.errLines()), withVerdict(said, "interrupted", "interrupted by SIGINT"));
    EXPECT_FALSE(received.empty());
    EXPECT_LT(received.size(), words.size());
    EXPECT_EQ(received, words.substr(0, received.size()));
    EXPECT_EQ(fileBytes(path("big.chip")), chip);
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "big.chip"}));
  }
}

// Ctrl-C on `k5run read - | reader`: the signal goes to the whole pipeline,
// so the reader dies of it while the run waits on the full pipe. The write
// that fails then was given up by that signal: the run is interrupted, not
// failed, and says nothing of a write that could not be made.
TEST_F(K5RunStreams, CtrlCOnAPipelineInterruptsTheRun) {
  writeChipFile("big.chip", 0x10000);
  const std::vector<unsigned char> chip = fileBytes(path("big.chip"));
  const std::vector<std::string> said = readOutSaid("big.chip");
  tHeldPipe held;
  const tStarted started = startHeld({"read", "-", "--chip", "big.chip"}, 1, 4096, held);
  // The pipe is the test's, which the run may open anew.
  EXPECT_TRUE(openedAnew(started.pid, STDOUT_FILENO));
  ASSERT_EQ(::kill(started.pid, SIGINT), 0);
  EXPECT_TRUE(waitUntilItWaitsAgain(started.pid)) << "one signal gave the read-out up";
  // The reader is gone.
  ::close(held.readEnd);
  const tRunResult r = finish(started);
  EXPECT_EQ(r.exitCode, 3) << r.described();
  EXPECT_EQ(steady(r.errLines()), withVerdict(said, "interrupted", "interrupted by SIGINT"));
  EXPECT_EQ(fileBytes(path("big.chip")), chip);
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "big.chip"}));
}

// `k5run --help | less`, quit with Ctrl-C before the help's end: the help
// is given up without a word, and the run is interrupted. The pipe has the
// help's start, if anything.
TEST_F(K5RunStreams, HelpGivenUpByAStopSignalIsInterrupted) {
  const tRunResult good = run({"--help"});
  ASSERT_EQ(good.exitCode, 0) << good.described();
  ASSERT_GT(good.out.size(), 100u);
  tHeldPipe held;
  const tStarted started = startHeld({"--help"}, 1, good.out.size() / 2, held);
  ASSERT_EQ(::kill(started.pid, SIGINT), 0);
  const std::string received = drainedRun(held, started.pid);
  const tRunResult r = finish(started);
  EXPECT_EQ(r.exitCode, 3) << r.described();
  EXPECT_EQ(r.err, "");
  EXPECT_LT(received.size(), good.out.size());
  EXPECT_EQ(received, good.out.substr(0, received.size()));
}

class K5RunStreamsCalls : public tK5RunPreloadTest {
protected:
  // The file the runs have as standard output, as the preload sees it.
  std::string standardOutputFile() const { return mRealFolder + "/.stdout$"; }
};

// Standard output whose close fails (an error a file system such as NFS
// keeps for the close): the run fails, also where all else went well. A
// read-out there fails as its write would, in the summary; after the
// summary or the version, one line on standard error says so.
TEST_F(K5RunStreamsCalls, AnErrorClosingStandardOutputFailsTheRun) {
  const std::string closed = "standard output: cannot write: Input/output error";
  const struct {
    std::vector<std::string> args;
    bool summaryOnStandardError;
  } cases[] = {
      {{"read", "-", "--chip", "c.chip"}, true},
      {{"blank", "--chip", "c.chip"}, false},
      {{"--version"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    forget("FAIL");
    const tRunResult good = run(c.args);
    ASSERT_EQ(good.exitCode, 0) << good.described();
    preload("FAIL", "close:EIO:" + standardOutputFile());
    const tRunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 1) << r.described();
    if (c.summaryOnStandardError) {
      EXPECT_EQ(steady(r.errLines()), withVerdict(steady(good.errLines()), "failed", closed));
      // All of it was written: only the close failed.
      EXPECT_EQ(r.out, good.out);
    } else {
      EXPECT_EQ(steadyLines(r.out), steadyLines(good.out));
      std::vector<std::string> err = steady(good.errLines());
      err.push_back("k5run: " + closed);
      EXPECT_EQ(steady(r.errLines()), err);
    }
    // A new chip, erased: nothing to save.
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", ".."}));
  }
}

// A stop signal in the run's first look at its standard output (its fstat),
// before the streams are set up: the run has taken the stop signals over by
// then, so the signal does not kill it, and it stops before it runs.
TEST_F(K5RunStreamsCalls, AStopSignalWhileTheStreamsAreSetUpInterruptsTheRun) {
  writeChipFile("c.chip", 1024);
  const std::vector<unsigned char> chip = fileBytes(path("c.chip"));
  const struct {
    int signal;
    const char* name;
  } signals[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};
  for (const auto& s : signals) {
    SCOPED_TRACE(s.name);
    preload("RAISE", "fstat:" + std::to_string(s.signal) + ":" + standardOutputFile());
    const tRunResult r = run({"blank", "--chip", "c.chip"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 3) << r.described();
    EXPECT_EQ(r.errLines(), std::vector<std::string>{"k5run: interrupted"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fileBytes(path("c.chip")), chip);
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "c.chip"}));
  }
}

}  // namespace
