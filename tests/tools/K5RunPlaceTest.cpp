// Where the runner finds the chip and OUT, and where it puts them: each path
// is looked up once as the run begins, and the chip is read from the very
// file the run locked, whatever the path names by then. A file is put only
// where the run found nothing, or over the file it found there; a folder it
// could not save into, a chip file larger than any chip and an OUT that is a
// socket are refused before the run; a FIFO is waited on without spinning.
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "k5runTestSupport.h"

namespace {

const uid_t kOther = 65534;

bool isLink(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkTarget(const std::string& p) {
  char target[4096];
  const ssize_t n = ::readlink(p.c_str(), target, sizeof target);
  return n < 0 ? "" : std::string(target, static_cast<std::size_t>(n));
}

std::vector<unsigned char> erased() { return std::vector<unsigned char>(2048, 0xFF); }

// Every name under the folder, those in its folders as "d/c.chip".
std::set<std::string> namesUnder(const std::string& folder, const std::string& prefix = "") {
  std::set<std::string> names;
  for (const std::string& name : folderEntries(folder)) {
    if (name == "." || name == "..") continue;
    names.insert(prefix + name);
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const std::set<std::string> inside = namesUnder(folder + "/" + name, prefix + name + "/");
      names.insert(inside.begin(), inside.end());
    }
  }
  return names;
}

// The words writeChipFile gives a chip of `words` words, as chipBytes reads them.
std::vector<unsigned char> chipWords(unsigned int words, unsigned int seed) {
  return imagePattern(2 * words, seed);
}

class K5RunPlace : public tK5RunTest {
protected:
  // An erased chip file, as a chip that was never programmed.
  void writeErasedChip(const std::string& name, unsigned int words = 1024) {
    cK5HoltekChip chip;
    ASSERT_TRUE(chip.setMemoryWords(words));
    std::string error;
    ASSERT_TRUE(chip.save(path(name), error)) << error;
  }
  // The next runs as the unprivileged user kOther.
  void runAsOtherUser() {
    mBeforeExec = [] {
      if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(127);
    };
  }
  // Voluntary context switches of the run's main thread so far: one for each
  // time it slept.
  static long voluntarySwitches(pid_t run) {
    const std::string id = std::to_string(run);
    std::ifstream in("/proc/" + id + "/task/" + id + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        return std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
      }
    }
    return -1;
  }
};

// A folder the user may write and search but not list (a drop box): the run
// cannot open it to sync a file placed there, so a run that would save the
// chip or OUT into it is refused before it runs, and one that only reads a
// chip there runs. The user's own folder, and root's that lets all in.
TEST_F(K5RunPlace, AFolderTheUserCannotListIsRefusedWhereTheRunWouldSaveIntoIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  ASSERT_EQ(::chmod(mFolder.c_str(), 0755), 0);
  writeChipFile("c.chip", 1024, 1);
  const struct {
    const char* what;
    mode_t mode;
    uid_t owner;
  } folders[] = {{"the user's folder, 0300", 0300, kOther}, {"root's folder, 0333", 0333, 0}};
  const std::string denied = std::strerror(EACCES);
  for (const auto& f : folders) {
    SCOPED_TRACE(f.what);
    ASSERT_EQ(std::system(("rm -rf '" + path("wx") + "'").c_str()), 0);
    ASSERT_EQ(::mkdir(path("wx").c_str(), 0755), 0);
    writeChipFile("wx/c.chip", 1024, 2);
    writeErasedChip("wx/blank.chip");
    for (const char* chip : {"wx/c.chip", "wx/blank.chip"})
      ASSERT_EQ(::chown(path(chip).c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chown(path("wx").c_str(), f.owner, f.owner), 0);
    ASSERT_EQ(::chmod(path("wx").c_str(), f.mode), 0);
    struct stat before;
    ASSERT_EQ(::stat(path("wx/c.chip").c_str(), &before), 0);
    runAsOtherUser();
    const struct {
      std::vector<std::string> args;
      std::string line;
    } refused[] = {
        {{"erase", "--chip", "wx/c.chip"},
         "k5run: cannot save the chip: wx/c.chip: folder wx: " + denied},
        {{"read", "wx/o.bin", "--chip", "c.chip"},
         "k5run: cannot write wx/o.bin: folder wx: " + denied},
    };
    for (const auto& c : refused) {
      SCOPED_TRACE(c.args[0]);
      const tRunResult r = run(c.args);
      EXPECT_EQ(r.exitCode, 2) << r.described();
      EXPECT_EQ(r.errLines(), std::vector<std::string>{c.line});
      EXPECT_EQ(r.out, "");
    }
    const tRunResult blank = run({"blank", "--chip", "wx/blank.chip"});
    mBeforeExec = nullptr;
    EXPECT_EQ(blank.exitCode, 0) << blank.described();
    EXPECT_EQ(blank.lastLine(), "k5run: ok");
    struct stat after;
    ASSERT_EQ(::stat(path("wx/c.chip").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(chipBytes(path("wx/c.chip")), chipWords(1024, 2));
    EXPECT_EQ(folderEntries(path("wx")),
              (std::set<std::string>{".", "..", "blank.chip", "c.chip"}));
  }
}

// A chip file far larger than any chip (sparse, so that it costs no disk) is
// refused by its header, unread: the run's peak memory stays far below the
// file's size. A file of zeros has no chip's magic; a chip image made larger
// is one whose size its header does not give.
TEST_F(K5RunPlace, AChipFileFarLargerThanAnyChipIsRefusedUnread) {
  const off_t size = off_t(1500) << 20;
  const struct {
    const char* what;
    bool chipImage;
    std::string line;
  } cases[] = {
      {"zeros", false, "k5run: chip image m.chip: not a chip image (wrong magic)"},
      {"a chip image made larger", true,
       "k5run: chip image m.chip: trailing data: " + std::to_string(size) +
           " bytes where 2072 belong"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path("m.chip").c_str());
    if (c.chipImage) writeChipFile("m.chip", 1024, 1);
    const int fd = ::open(path("m.chip").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    const tRunResult r = run({"blank", "--chip", "m.chip"});
    EXPECT_EQ(r.exitCode, 2) << r.described();
    EXPECT_EQ(r.errLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(r.out, "");
    EXPECT_GT(r.peakKiB, 0);
    EXPECT_LT(r.peakKiB, 200 * 1024) << "KiB resident at the peak";
    struct stat st;
    ASSERT_EQ(::stat(path("m.chip").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "m.chip"}));
  }
}

// Root reads into a sticky folder that had no o.bin when the run began; as
// it runs, another user puts a link there to a file of theirs that anyone
// may write. The run writes nothing through it and nothing in its place:
// the user's file keeps its bytes, owner and mode, and the link stays.
TEST_F(K5RunPlace, OutThatAppearsInAStickyFolderDuringTheRunIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the files another owner";
  ASSERT_EQ(::mkdir(path("tmp").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path("tmp").c_str(), 01777), 0);
  writeChipFile("c.chip", 1024, 2);
  const std::vector<unsigned char> theirs = imagePattern(10, 4);
  const tRunResult r = runChangedMidway({"read", "tmp/o.bin", "--chip", "c.chip"}, [&] {
    writeBytes(path("tmp/theirs.bin"), theirs);
    ASSERT_EQ(::chown(path("tmp/theirs.bin").c_str(), kOther, kOther), 0);
    ASSERT_EQ(::chmod(path("tmp/theirs.bin").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("theirs.bin", path("tmp/o.bin").c_str()), 0);
    ASSERT_EQ(::lchown(path("tmp/o.bin").c_str(), kOther, kOther), 0);
  });
  EXPECT_EQ(r.exitCode, 1) << r.described();
  EXPECT_EQ(r.summaryAll("error"),
            std::vector<std::string>{"tmp/o.bin: it appeared during the run: nothing written"});
  EXPECT_EQ(r.summary("wrote"), "");
  EXPECT_EQ(r.lastLine(), "k5run: failed");
  struct stat st;
  ASSERT_EQ(::lstat(path("tmp/o.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(linkTarget(path("tmp/o.bin")), "theirs.bin");
  ASSERT_EQ(::lstat(path("tmp/theirs.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(st.st_uid, kOther);
  EXPECT_EQ(st.st_gid, kOther);
  EXPECT_EQ(fileBytes(path("tmp/theirs.bin")), theirs);
  EXPECT_EQ(folderEntries(path("tmp")), (std::set<std::string>{".", "..", "o.bin", "theirs.bin"}));
}

// An OUT that was there when the run began is written only over that file:
// removed during the run, nothing takes its place; replaced by another
// file, that file stays as it is.
TEST_F(K5RunPlace, OutRemovedOrReplacedDuringTheRunIsNotWritten) {
  writeChipFile("c.chip", 1024, 3);
  const std::vector<unsigned char> other = imagePattern(10, 5);
  const struct {
    const char* what;
    std::function<void()> change;
    std::string error;
    std::set<std::string> left;
  } cases[] = {
      {"removed",
       [&] { ASSERT_EQ(::unlink(path("out.bin").c_str()), 0); },
       "out.bin: it was removed during the run: nothing written",
       {".", "..", "c.chip"}},
      {"replaced",
       [&] {
         writeBytes(path("other.bin"), other);
         ASSERT_EQ(::rename(path("other.bin").c_str(), path("out.bin").c_str()), 0);
       },
       "out.bin: it was replaced during the run: nothing written",
       {".", "..", "c.chip", "out.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(path("out.bin"), imagePattern(10, 6));
    const tRunResult r = runChangedMidway({"read", "out.bin", "--chip", "c.chip"}, c.change);
    EXPECT_EQ(r.exitCode, 1) << r.described();
    EXPECT_EQ(r.summaryAll("error"), std::vector<std::string>{c.error});
    EXPECT_EQ(r.summary("wrote"), "");
    EXPECT_EQ(folderEntries(mFolder), c.left);
    if (c.left.count("out.bin") != 0) {
      EXPECT_EQ(fileBytes(path("out.bin")), other);
    }
  }
}

// The chip file the run locked is removed during the run, or renamed and a
// link to it put at its name: the run saves nothing, says which, and leaves
// what is there alone, an existing chip's file as a new chip's placeholder
// (which a run takes away only while its name still holds it). A link to
// the very file locked is still no file at that name.
TEST_F(K5RunPlace, AChipFileRemovedOrTurnedIntoALinkDuringTheRunIsNotSaved) {
  writeBytes(path("image.bin"), imagePattern(2048, 7));
  const struct {
    const char* what;
    std::string chip;
    bool existing;
    bool link;
  } cases[] = {
      {"an existing chip, removed", "chip.bin", true, false},
      {"an existing chip, a link in its place", "chip.bin", true, true},
      {"a new chip, removed", "new.chip", false, false},
      {"a new chip, a link in its place", "new.chip", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.existing) writeChipFile(c.chip, 1024, 8);
    const std::vector<unsigned char> locked = c.existing ? chipWords(1024, 8) : erased();
    const tRunResult r =
        runChangedMidway({"program", "image.bin", "--chip", c.chip, "--erase"}, [&] {
          if (!c.link) {
            ASSERT_EQ(::unlink(path(c.chip).c_str()), 0);
            return;
          }
          ASSERT_EQ(::rename(path(c.chip).c_str(), path("real.chip").c_str()), 0);
          ASSERT_EQ(::symlink("real.chip", path(c.chip).c_str()), 0);
        });
    EXPECT_EQ(r.exitCode, 1) << r.described();
    EXPECT_EQ(r.summaryAll("error"), std::vector<std::string>{c.chip + ": the chip file was " +
                                                              (c.link ? "replaced" : "removed") +
                                                              " during the run: nothing saved"});
    EXPECT_EQ(r.summary("saved"), "");
    if (c.link) {
      EXPECT_TRUE(isLink(path(c.chip)));
      EXPECT_EQ(linkTarget(path(c.chip)), "real.chip");
      EXPECT_EQ(chipBytes(path("real.chip")), locked);
      EXPECT_EQ(folderEntries(mFolder),
                (std::set<std::string>{".", "..", "image.bin", c.chip, "real.chip"}));
    } else {
      EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "image.bin"}));
    }
    ::unlink(path(c.chip).c_str());
    ::unlink(path("real.chip").c_str());
  }
}

// A socket takes no read-out (it cannot be opened): refused at once, named as
// such, also through a link; nothing runs and nothing waits for it.
TEST_F(K5RunPlace, OutThatIsASocketIsRefusedAtOnce) {
  writeChipFile("c.chip", 1024, 9);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string name = path("out.sock");
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, name.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::symlink("out.sock", path("out.lnk").c_str()), 0);
  for (const char* out : {"out.sock", "out.lnk"}) {
    SCOPED_TRACE(out);
    const tStarted started = start({"read", out, "--chip", "c.chip"});
    // A run that waits for the socket would wait for ever.
    const bool waits =
        waitUntil(started.pid, "the run's end", [&started] { return waitsOnAFile(started.pid); });
    EXPECT_FALSE(waits) << "the run waits on " << out;
    if (waits) ::kill(started.pid, SIGKILL);
    const tRunResult r = finish(started);
    EXPECT_EQ(r.exitCode, 2) << r.described();
    EXPECT_EQ(r.errLines(), std::vector<std::string>{"k5run: cannot write " + std::string(out) +
                                                     ": it is a socket"});
    EXPECT_EQ(r.out, "");
  }
  ::close(sock);
  struct stat st;
  ASSERT_EQ(::lstat(name.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(folderEntries(mFolder),
            (std::set<std::string>{".", "..", "c.chip", "out.lnk", "out.sock"}));
}

// An image FIFO whose writer opened it before the run did and writes only
// later: the run's first read finds no data yet (EAGAIN), waits for it, and
// programs the whole image.
TEST_F(K5RunPlace, AnImageFifoWhoseWriterCameFirstIsReadWhenItWrites) {
  const std::vector<unsigned char> image = imagePattern(2048, 10);
  ASSERT_EQ(::mkfifo(path("img.fifo").c_str(), 0644), 0);
  // The test's own reader only lets its writer's open through.
  const int reader = ::open(path("img.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int writer = ::open(path("img.fifo").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ::close(reader);
  const tStarted started = start({"program", "img.fifo", "--chip", "c.chip"});
  const bool waits = waitUntilItWaitsAgain(started.pid);
  EXPECT_TRUE(waits) << "the run ended before the image came";
  if (waits) {
    EXPECT_EQ(::write(writer, image.data(), image.size()), static_cast<ssize_t>(image.size()));
  }
  ::close(writer);
  const tRunResult r = finish(started);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(r.summary("saved"), "c.chip");
  EXPECT_EQ(r.lastLine(), "k5run: ok");
  EXPECT_EQ(chipBytes(path("c.chip")), image);
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "c.chip", "img.fifo"}));
}

// One name in two folders is two places: a new OUT is not the new chip
// because the two names are spelt alike.
TEST_F(K5RunPlace, ANewOutAndANewChipOfOneNameInTwoFoldersAreTwoPlaces) {
  ASSERT_EQ(::mkdir(path("a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("b").c_str(), 0755), 0);
  const tRunResult r = run({"read", "a/x.bin", "--chip", "b/x.bin"});
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(r.summary("wrote"), "a/x.bin, 2048 bytes");
  EXPECT_EQ(fileBytes(path("a/x.bin")), erased());
  EXPECT_EQ(folderEntries(path("a")), (std::set<std::string>{".", "..", "x.bin"}));
  EXPECT_EQ(folderEntries(path("b")), (std::set<std::string>{".", ".."}));
}

// An OUT FIFO with no reader yet is tried again every 20 ms, the run asleep
// in between instead of taking a processor: ten of its sleeps take 200 ms,
// at least half of that should a few be for something else, and a busy
// machine only makes them longer. Then a reader comes, and gets the read-out.
TEST_F(K5RunPlace, AnOutFifoWithoutAReaderIsTriedAgainWithoutSpinning) {
  writeChipFile("c.chip", 1024, 11);
  ASSERT_EQ(::mkfifo(path("out.fifo").c_str(), 0644), 0);
  const tStarted started = start({"read", "out.fifo", "--chip", "c.chip"});
  ASSERT_TRUE(waitUntil(started.pid, "the run to wait for a reader",
                        [&] { return waitsOnAFile(started.pid); }));
  const long before = voluntarySwitches(started.pid);
  ASSERT_GE(before, 0);
  const auto since = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil(started.pid, "ten more sleeps of the run",
                        [&] { return voluntarySwitches(started.pid) >= before + 10; }));
  const auto took = std::chrono::steady_clock::now() - since;
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 100)
      << "ms for ten sleeps";
  int reader = -1;
  ASSERT_TRUE(openWhenTheRunHasTheOtherEnd(path("out.fifo"), O_RDONLY, started.pid, reader));
  const std::string read = readToEnd(reader, started.pid, "the read-out to end");
  ::close(reader);
  const tRunResult r = finish(started);
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(r.summary("wrote"), "out.fifo, 2048 bytes");
  EXPECT_EQ(std::vector<unsigned char>(read.begin(), read.end()), chipWords(1024, 11));
}

class K5RunPlaceCalls : public tK5RunPreloadTest {
protected:
  // Runs args held just before its first `call` on a path that holds
  // `substring` (the preload's HOLD), until `change` has been made.
  tRunResult runHeldAt(const std::string& call, const std::string& substring,
                       const std::vector<std::string>& args, const std::function<void()>& change) {
    const std::string fifo = sidePath("hold.fifo");
    ::unlink(fifo.c_str());
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    preload("HOLD", call + ":" + fifo + ":" + substring);
    const tStarted started = start(args);
    forget("HOLD");
    int hold = -1;
    if (openWhenTheRunHasTheOtherEnd(fifo, O_WRONLY, started.pid, hold)) {
      change();
      ::close(hold);
    } else {
      ADD_FAILURE() << "the run ended before its " << call << " on " << substring;
    }
    return finish(started);
  }
  void clearFolder() { ASSERT_EQ(std::system(("rm -rf '" + mFolder + "'/*").c_str()), 0); }
};

// Held just before it locks the chip, the run has the file; the test then
// points the chip's path at another file of another size, by the link it
// goes through or by renaming the folder it is in and putting a new one
// there. The run reads the words of the file it locked, and saves into that
// file, not into the one the path now names.
TEST_F(K5RunPlaceCalls, TheChipIsReadFromTheFileTheRunLocked) {
  const struct {
    const char* what;
    std::string chip;
    std::string heldAt;          // the locked file's name, as the preload sees it
    std::string locked;          // its path once the change is made
    std::string other;           // the file at the chip's path then
    std::string saved;           // as the summary names it: where it is now
    std::set<std::string> left;  // but OUT
    std::function<void()> setUp;
    std::function<void()> change;
  } cases[] = {
      {"a link pointed elsewhere",
       "chip.lnk",
       "a.chip",
       "a.chip",
       "b.chip",
       "a.chip",
       {"a.chip", "b.chip", "chip.lnk"},
       [&] {
         writeChipFile("a.chip", 1024, 1);
         writeChipFile("b.chip", 512, 2);
         ASSERT_EQ(::symlink("a.chip", path("chip.lnk").c_str()), 0);
       },
       [&] {
         ASSERT_EQ(::unlink(path("chip.lnk").c_str()), 0);
         ASSERT_EQ(::symlink("b.chip", path("chip.lnk").c_str()), 0);
       }},
      {"its folder renamed",
       "d/c.chip",
       "c.chip",
       "d.old/c.chip",
       "d/c.chip",
       mRealFolder + "/d.old/c.chip",
       {"d", "d/c.chip", "d.old", "d.old/c.chip"},
       [&] {
         ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
         writeChipFile("d/c.chip", 1024, 1);
       },
       [&] {
         ASSERT_EQ(::rename(path("d").c_str(), path("d.old").c_str()), 0);
         ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
         writeChipFile("d/c.chip", 512, 2);
       }},
  };
  for (const auto& c : cases) {
    for (const std::string& command : {std::string("read"), std::string("erase")}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      clearFolder();
      c.setUp();
      std::vector<std::string> args = {command, "--chip", c.chip};
      if (command == "read") args.insert(args.begin() + 1, "out.bin");
      const tRunResult r = runHeldAt("flock", c.heldAt, args, c.change);
      EXPECT_EQ(r.exitCode, 0) << r.described();
      EXPECT_EQ(r.summary("chip"), c.chip + ", 1024 words");
      EXPECT_EQ(chipBytes(path(c.other)), chipWords(512, 2));
      if (command == "read") {
        EXPECT_EQ(r.summary("wrote"), "out.bin, 2048 bytes");
        EXPECT_EQ(fileBytes(path("out.bin")), chipWords(1024, 1));
        EXPECT_EQ(chipBytes(path(c.locked)), chipWords(1024, 1));
      } else {
        EXPECT_EQ(r.summary("saved"), c.saved);
        EXPECT_EQ(chipBytes(path(c.locked)), erased());
      }
      std::set<std::string> left = c.left;
      if (command == "read") left.insert("out.bin");
      EXPECT_EQ(namesUnder(mFolder), left);
    }
  }
}

// A new chip's placeholder is about to take its name when a link is put
// there (to another chip file): the placeholder takes no name that is
// taken, and the link is not followed to the file it names. The run stops
// before it runs, says why, and leaves no file of its own.
TEST_F(K5RunPlaceCalls, ALinkThatTakesANewChipsNameIsNotFollowed) {
  writeChipFile("other.chip", 1024, 12);
  const std::vector<unsigned char> other = fileBytes(path("other.chip"));
  const tRunResult r = runHeldAt("fchmod", "new.chip.", {"erase", "--chip", "new.chip"}, [&] {
    ASSERT_EQ(::symlink("other.chip", path("new.chip").c_str()), 0);
  });
  EXPECT_EQ(r.exitCode, 2) << r.described();
  EXPECT_EQ(r.errLines(), std::vector<std::string>{
                              "k5run: chip file new.chip: a link took its place: not followed"});
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(isLink(path("new.chip")));
  EXPECT_EQ(linkTarget(path("new.chip")), "other.chip");
  EXPECT_EQ(fileBytes(path("other.chip")), other);
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "new.chip", "other.chip"}));
}

}  // namespace
