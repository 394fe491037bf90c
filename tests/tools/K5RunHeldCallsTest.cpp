// The moments of a run that only a held or signalled system call shows (the
// preload library, tests/tools/preload): a stop signal just before the run
// waits on a FIFO, stop signals as a write returns or while OUT's open waits,
// a second run while the first links a new chip's placeholder in, and a chip
// file replaced between a run's open and its lock.
#include <signal.h>

#include "k5runTestSupport.h"

namespace {

class K5RunHeldCalls : public tK5RunPreloadTest {
protected:
  // True once the run has ended; false when it waits in a system call
  // instead, though the signal came.
  static bool endsWithoutWaiting(pid_t run) { return !waitUntilItWaitsAgain(run); }
};

// SIGINT just before the open of an image FIFO that has no writer yet, and
// before a read of one whose writer keeps it open and writes nothing, in
// the read itself or in the call before it (fstat): the run stops there,
// without the writer's help.
TEST_F(K5RunHeldCalls, ASignalJustBeforeAWaitOnAFifoStopsTheRun) {
  ASSERT_EQ(::mkfifo(path("image.fifo").c_str(), 0644), 0);
  const std::set<std::string> before = folderEntries(mFolder);
  for (const char* call : {"open", "fstat", "read"}) {
    SCOPED_TRACE(call);
    preload("RAISE", std::string(call) + ":" + std::to_string(SIGINT) + ":image.fifo");
    // The writer is there before the run opens the FIFO (a writer that also
    // reads, so that its open never waits).
    int writer = -1;
    if (std::string(call) != "open") {
      writer = ::open(path("image.fifo").c_str(), O_RDWR | O_NONBLOCK);
      ASSERT_GE(writer, 0);
    }
    const tStarted started = start({"program", "image.fifo", "--chip", "new.chip"});
    const bool ended = endsWithoutWaiting(started.pid);
    EXPECT_TRUE(ended) << "the run waits on the FIFO after the signal";
    if (!ended) {
      // Let it go: a writer that comes and goes.
      if (writer < 0) writer = ::open(path("image.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    }
    if (writer >= 0) ::close(writer);
    const tRunResult r = finish(started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.errLines(), std::vector<std::string>{"k5run: interrupted"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folderEntries(mFolder), before);
  }
}

// Two stop signals just as the write of the chip's temporary file returns
// (where a signal during a regular file's write comes): the write that has
// begun is counted once and the save finishes, so the chip file is whole and
// new, the run says so, and its verdict stands.
TEST_F(K5RunHeldCalls, TwoSignalsAsTheChipFileIsWrittenLeaveItWholeAndNew) {
  const struct {
    unsigned int words;
    const char* signals;
  } cases[] = {{1024, "2,2"}, {0x10000, "15,1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.words) + " words, signals " + c.signals);
    writeChipFile("chip.bin", c.words);
    const std::size_t size = fileBytes(path("chip.bin")).size();
    preload("RAISE_AFTER", std::string("write:") + c.signals + ":chip.bin.");
    const tRunResult r = run({"erase", "--chip", "chip.bin"});
    EXPECT_EQ(r.exitCode, 0) << r.described();
    EXPECT_EQ(r.summary("saved"), "chip.bin");
    EXPECT_EQ(r.summaryAll("result"), std::vector<std::string>{"ok"});
    EXPECT_EQ(r.lastLine(), "k5run: ok");
    EXPECT_EQ(fileBytes(path("chip.bin")).size(), size);
    EXPECT_EQ(chipBytes(path("chip.bin")), std::vector<unsigned char>(2 * c.words, 0xFF));
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "chip.bin"}));
  }
}

// Two stop signals just as the read-out's write into a pipe (standard
// output) or a FIFO returns, all of it written: the reader has each byte
// once, and the signals after the last write change nothing.
TEST_F(K5RunHeldCalls, TwoSignalsAsTheReadOutIsWrittenRepeatNoByte) {
  writeChipFile("chip.bin", 1024);
  const std::vector<unsigned char> words = chipBytes(path("chip.bin"));
  ASSERT_EQ(::mkfifo(path("out.fifo").c_str(), 0644), 0);
  preload("RAISE_AFTER", "write:15,2:pipe:");
  const tHeldPipe pipe = holdOutput(1, 4096);
  const tStarted piped = start({"read", "-", "--chip", "chip.bin"});
  mBeforeExec = nullptr;
  closeHeldWriteEnds();
  const std::string fromPipe = drainedRun(pipe, piped.pid);
  tRunResult toPipe = finish(piped);
  // The summary is on standard error.
  toPipe.out = toPipe.err;

  preload("RAISE_AFTER", "write:15,2:out.fifo");
  const int reader = ::open(path("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const tRunResult toFifo = run({"read", "out.fifo", "--chip", "chip.bin"});
  const std::string fromFifo = drainedNow(reader);
  ::close(reader);
  const struct {
    const char* out;
    const tRunResult& r;
    const std::string& received;
  } cases[] = {{"standard output", toPipe, fromPipe}, {"out.fifo", toFifo, fromFifo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(std::vector<unsigned char>(c.received.begin(), c.received.end()), words);
    EXPECT_EQ(c.r.exitCode, 0) << c.r.described();
    EXPECT_EQ(c.r.summary("wrote"), std::string(c.out) + ", 2048 bytes");
    EXPECT_EQ(c.r.summaryAll("error"), std::vector<std::string>{"none"});
    EXPECT_EQ(c.r.lastLine(), "k5run: ok");
  }
}

// A stop signal while the open of an OUT FIFO waits for a reader gives it
// up: the run is interrupted, and its error line says so in its own words.
TEST_F(K5RunHeldCalls, AnOpenOfOutGivenUpSaysInterrupted) {
  writeChipFile("chip.bin", 1024);
  ASSERT_EQ(::mkfifo(path("out.fifo").c_str(), 0644), 0);
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    preload("RAISE", "open:" + std::to_string(signal) + ":out.fifo");
    const tRunResult r = run({"read", "out.fifo", "--chip", "chip.bin"});
    const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_EQ(r.exitCode, 3) << r.described();
    EXPECT_EQ(r.summary("wrote"), "");
    EXPECT_EQ(r.summaryAll("result"), std::vector<std::string>{"interrupted"});
    EXPECT_EQ(r.summaryAll("error"), std::vector<std::string>{"interrupted by " + name});
    EXPECT_EQ(r.lastLine(), "k5run: interrupted");
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "chip.bin", "out.fifo"}));
  }
}

// The first run is held just after it linked its placeholder in, while the
// placeholder has its temporary name too: a second run on that chip, one
// that would save it and one that reads it, is refused as busy before it
// runs (not for the placeholder's two names).
TEST_F(K5RunHeldCalls, ASecondRunWhileTheFirstPlacesANewChipIsRefusedAsBusy) {
  writeBytes(path("image.bin"), imagePattern(2048));
  const std::set<std::string> before = folderEntries(mFolder);
  const std::string fifo = sidePath("hold.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  preload("HOLD", "unlink:" + fifo + ":new.chip.");
  const tStarted first = start({"erase", "--chip", "new.chip"}, ".a");
  int hold = -1;
  ASSERT_TRUE(openWhenTheRunHasTheOtherEnd(fifo, O_WRONLY, first.pid, hold));
  forget("HOLD");
  EXPECT_EQ(chipBytes(path("new.chip")), std::vector<unsigned char>(2048, 0xFF));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"program", "image.bin", "--chip", "new.chip"},
        std::vector<std::string>{"read", "out.bin", "--chip", "new.chip"}}) {
    SCOPED_TRACE(args[0]);
    const tRunResult second = run(args);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.errLines(),
              std::vector<std::string>{"k5run: chip file new.chip is in use by another run"});
    EXPECT_EQ(second.out, "");
  }
  ::close(hold);
  const tRunResult r = finish(first);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(folderEntries(mFolder), before);
}

// A save of another run replaces the chip file between this run's open of
// it and its lock: the run locks the new file, not the old one it opened,
// so a third run is refused as busy while this one still writes its OUT.
TEST_F(K5RunHeldCalls, ARunWhoseChipIsReplacedBeforeItsLockLocksTheNewFile) {
  writeChipFile("chip.bin", 1024, 1);
  writeChipFile("other.chip", 1024, 2);
  const std::vector<unsigned char> replaced = chipBytes(path("other.chip"));
  ASSERT_EQ(::mkfifo(path("out.fifo").c_str(), 0644), 0);
  const std::string fifo = sidePath("hold.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  preload("HOLD", "flock:" + fifo + ":chip.bin");
  const tStarted reading = start({"read", "out.fifo", "--chip", "chip.bin"}, ".a");
  int hold = -1;
  ASSERT_TRUE(openWhenTheRunHasTheOtherEnd(fifo, O_WRONLY, reading.pid, hold));
  forget("HOLD");
  ASSERT_EQ(::rename(path("other.chip").c_str(), path("chip.bin").c_str()), 0);
  ::close(hold);
  // Done reading, the run waits for a reader of its OUT, the chip locked.
  ASSERT_TRUE(waitUntilItWaitsAgain(reading.pid));
  const tRunResult third = run({"erase", "--chip", "chip.bin"});
  EXPECT_EQ(third.exitCode, 2);
  EXPECT_EQ(third.errLines(),
            std::vector<std::string>{"k5run: chip file chip.bin is in use by another run"});
  int reader = -1;
  ASSERT_TRUE(openWhenTheRunHasTheOtherEnd(path("out.fifo"), O_RDONLY, reading.pid, reader));
  const std::string read = readToEnd(reader, reading.pid, "the read-out to end");
  ::close(reader);
  const std::vector<unsigned char> received(read.begin(), read.end());
  const tRunResult r = finish(reading);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(received, replaced);
  EXPECT_EQ(chipBytes(path("chip.bin")), replaced);
}

}  // namespace
