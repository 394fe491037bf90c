// Where a save lands: in the file the run locked at its start whatever the
// links say by its end, never over the chip as OUT, through links only as the
// kernel follows them, and not over a file that a sticky folder or a mount
// keeps; how a new chip takes its place, and a lock or a folder sync that
// fails.
#include <sys/mount.h>

#include <cstring>
#include <fstream>

#include "k5runTestSupport.h"

namespace {

const uid_t kOther = 65534;

class K5RunSave : public tK5RunTest {
protected:
  void repoint(const std::string& link, const std::string& target) {
    ASSERT_EQ(::unlink(path(link).c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), path(link).c_str()), 0);
  }
  static std::vector<unsigned char> erased() { return std::vector<unsigned char>(2048, 0xFF); }
};

// The link is relative, in a folder of its own: it names sub/real.chip, not
// the real.chip beside the run. Pointed at other.chip while the run holds
// the chip, the run still erases the file it locked, and names it.
TEST_F(K5RunSave, ALinkPointedElsewhereDuringTheRunSavesIntoTheLockedFile) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  writeChipFile("sub/real.chip", 1024, 1);
  writeChipFile("sub/other.chip", 1024, 2);
  writeChipFile("real.chip", 1024, 3);
  const std::vector<unsigned char> other = fileBytes(path("sub/other.chip"));
  const std::vector<unsigned char> beside = fileBytes(path("real.chip"));
  ASSERT_EQ(::symlink("real.chip", path("sub/chip.lnk").c_str()), 0);
  const tRunResult r = runChangedMidway({"erase", "--chip", "sub/chip.lnk"},
                                        [&] { repoint("sub/chip.lnk", "other.chip"); });
  EXPECT_EQ(r.exitCode, 0) << r.described();
  EXPECT_EQ(r.summary("saved"), "sub/real.chip");
  EXPECT_EQ(chipBytes(path("sub/real.chip")), erased());
  EXPECT_EQ(fileBytes(path("sub/other.chip")), other);
  EXPECT_EQ(fileBytes(path("real.chip")), beside);
  EXPECT_EQ(folderEntries(path("sub")),
            (std::set<std::string>{".", "..", "chip.lnk", "other.chip", "real.chip"}));
}

// The file the run locked is replaced during the run, an existing chip's or
// a new chip's placeholder: the run saves nothing over the file now there,
// says why, and leaves it in place when it gives the placeholder up.
TEST_F(K5RunSave, AChipFileReplacedDuringTheRunIsNotSavedOver) {
  writeBytes(path("image.bin"), imagePattern(2048));
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing chip" : "a new chip");
    ::unlink(path("chip.bin").c_str());
    if (existing) writeChipFile("chip.bin", 1024, 1);
    writeChipFile("other.chip", 1024, 2);
    const std::vector<unsigned char> other = fileBytes(path("other.chip"));
    const tRunResult r = runChangedMidway(
        {"program", "image.bin", "--chip", "chip.bin", "--erase"},
        [&] { ASSERT_EQ(::rename(path("other.chip").c_str(), path("chip.bin").c_str()), 0); });
    EXPECT_EQ(r.exitCode, 1) << r.described();
    EXPECT_EQ(r.summaryAll("error"),
              std::vector<std::string>{
                  "chip.bin: the chip file was replaced during the run: nothing saved"});
    EXPECT_EQ(r.summary("saved"), "");
    EXPECT_EQ(fileBytes(path("chip.bin")), other);
    EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "chip.bin", "image.bin"}));
  }
}

// OUT becomes a link to the chip while the run reads it: OUT is no longer
// the file checked, so the read-out goes nowhere and the chip stays as it was.
TEST_F(K5RunSave, OutReplacedByALinkToTheChipIsNotWritten) {
  writeChipFile("chip.bin", 1024, 4);
  const std::vector<unsigned char> chip = fileBytes(path("chip.bin"));
  writeBytes(path("out.bin"), imagePattern(10));
  const tRunResult r = runChangedMidway({"read", "out.bin", "--chip", "chip.bin"},
                                        [&] { repoint("out.bin", "chip.bin"); });
  EXPECT_EQ(r.exitCode, 1) << r.described();
  EXPECT_EQ(r.summaryAll("error"),
            std::vector<std::string>{"out.bin: it was replaced during the run: nothing written"});
  EXPECT_EQ(r.summary("wrote"), "");
  EXPECT_EQ(fileBytes(path("chip.bin")), chip);
  EXPECT_EQ(folderEntries(mFolder), (std::set<std::string>{".", "..", "chip.bin", "out.bin"}));
}

// fs.protected_symlinks, where root may set it for the test; false where it cannot.
bool protectSymlinks(const char* value) {
  std::ofstream sysctl("/proc/sys/fs/protected_symlinks");
  return static_cast<bool>(sysctl << value << std::flush);
}

std::string protectedSymlinks() {
  std::ifstream sysctl("/proc/sys/fs/protected_symlinks");
  std::string value;
  std::getline(sysctl, value);
  return value;
}

// Links are the kernel's to follow: with fs.protected_symlinks set, it
// refuses to follow another user's link in a sticky folder others may write
// (as /tmp) where the link is the last name opened, and the run opens a
// file's folder and then the file, so also where the link names the folder.
// The folder owner's link and the runner's own are followed, and with the
// setting off every link is.
TEST_F(K5RunSave, LinksInAStickyFolderAreFollowedAsTheKernelFollowsThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the link and the folder owners";
  const std::string before = protectedSymlinks();
  if (before.empty() || !protectSymlinks(before.c_str())) {
    GTEST_SKIP() << "cannot set fs.protected_symlinks here";
  }
  const struct {
    const char* what;
    const char* setting;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link, protected", "1", 0, kOther, false},
      {"the folder owner's link, protected", "1", kOther, kOther, true},
      {"the runner's own link, protected", "1", kOther, 0, true},
      {"another user's link, not protected", "0", 0, kOther, true},
  };
  ASSERT_EQ(::mkdir(path("tmp").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path("tmp").c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(path("data").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../target.chip", path("tmp/chip.lnk").c_str()), 0);
  ASSERT_EQ(::symlink("../data", path("tmp/data.lnk").c_str()), 0);
  ASSERT_EQ(::symlink("../target.out", path("tmp/out.lnk").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(path("tmp").c_str(), c.folderOwner, c.folderOwner), 0);
    for (const char* link : {"tmp/chip.lnk", "tmp/data.lnk", "tmp/out.lnk"})
      ASSERT_EQ(::lchown(path(link).c_str(), c.linkOwner, c.linkOwner), 0);
    for (const char* chip : {"target.chip", "data/target.chip"}) writeChipFile(chip, 1024, 5);
    writeBytes(path("target.out"), imagePattern(10));
    const std::vector<unsigned char> chip = fileBytes(path("target.chip"));
    ASSERT_TRUE(protectSymlinks(c.setting));
    const tRunResult erase = run({"erase", "--chip", "tmp/chip.lnk"});
    const tRunResult eraseInFolder = run({"erase", "--chip", "tmp/data.lnk/target.chip"});
    const tRunResult read = run({"read", "tmp/out.lnk", "--chip", "target.chip"});
    ASSERT_TRUE(protectSymlinks(before.c_str()));
    if (c.followed) {
      for (const tRunResult* r : {&erase, &eraseInFolder, &read})
        EXPECT_EQ(r->exitCode, 0) << r->described();
      EXPECT_EQ(chipBytes(path("target.chip")), erased());
      EXPECT_EQ(chipBytes(path("data/target.chip")), erased());
      EXPECT_EQ(fileBytes(path("target.out")), chipBytes(path("target.chip")));
      continue;
    }
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(erase.exitCode, 2);
    EXPECT_EQ(erase.errLines(),
              std::vector<std::string>{"k5run: chip file tmp/chip.lnk: " + denied});
    EXPECT_EQ(eraseInFolder.exitCode, 2);
    EXPECT_EQ(eraseInFolder.errLines(),
              std::vector<std::string>{"k5run: chip file tmp/data.lnk/target.chip: folder "
                                       "tmp/data.lnk: " +
                                       denied});
    EXPECT_EQ(read.exitCode, 2);
    EXPECT_EQ(read.errLines(),
              std::vector<std::string>{"k5run: cannot write tmp/out.lnk: " + denied});
    EXPECT_EQ(fileBytes(path("target.chip")), chip);
    EXPECT_EQ(fileBytes(path("data/target.chip")), chip);
    EXPECT_EQ(fileBytes(path("target.out")), imagePattern(10));
  }
}

// Another user's file in a sticky folder: the user may write it (0666) but
// not give its name to a new file, so the run refuses before it runs.
TEST_F(K5RunSave, AChipAStickyFolderKeepsIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  ASSERT_EQ(::chmod(mFolder.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("tmp").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path("tmp").c_str(), 01777), 0);
  writeChipFile("tmp/chip.bin", 1024, 6);
  ASSERT_EQ(::chmod(path("tmp/chip.bin").c_str(), 0666), 0);
  ASSERT_EQ(::chown(path("tmp/chip.bin").c_str(), kOther + 1, kOther + 1), 0);
  const std::vector<unsigned char> chip = fileBytes(path("tmp/chip.bin"));
  mBeforeExec = [] {
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(127);
  };
  const tRunResult r = run({"erase", "--chip", "tmp/chip.bin"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.errLines(), std::vector<std::string>{
                              "k5run: cannot save the chip: tmp/chip.bin: another user's file in a "
                              "sticky folder: a new file cannot take its place"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fileBytes(path("tmp/chip.bin")), chip);
  EXPECT_EQ(folderEntries(path("tmp")), (std::set<std::string>{".", "..", "chip.bin"}));
}

// A chip file that is a mount point cannot be replaced: refused before the run.
TEST_F(K5RunSave, AChipFileThatIsAMountPointIsRefusedBeforeTheRun) {
  if (std::size(kK5RunCommand) > 1) {
    GTEST_SKIP() << "the emulator gives statx's mount id as 0 (qemu-user 7.2), so k5run cannot "
                    "tell a mount point there";
  }
  writeChipFile("chip.bin", 1024, 7);
  writeChipFile("mounted.chip", 1024, 8);
  if (::mount(path("mounted.chip").c_str(), path("chip.bin").c_str(), "none", MS_BIND, nullptr) !=
      0) {
    GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
  }
  const std::vector<unsigned char> chip = fileBytes(path("chip.bin"));
  const tRunResult r = run({"erase", "--chip", "chip.bin"});
  ::umount(path("chip.bin").c_str());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.errLines(),
            std::vector<std::string>{"k5run: cannot save the chip: chip.bin: it is a mount point: "
                                     "a new file cannot take its place"});
  EXPECT_EQ(fileBytes(path("mounted.chip")), chip);
}

// A folder bind-mounted elsewhere is one place under both names: OUT
// through the mount names the chip not there yet, and is refused.
TEST_F(K5RunSave, ANewChipAndOutThroughAFolderMountedTwiceAreOnePlace) {
  ASSERT_EQ(::mkdir(path("data").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("alias").c_str(), 0755), 0);
  if (::mount(path("data").c_str(), path("alias").c_str(), "none", MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount a folder here: " << std::strerror(errno);
  }
  const tRunResult r = run({"read", "alias/new.chip", "--chip", "data/new.chip"});
  const std::set<std::string> inData = folderEntries(path("data"));
  ::umount(path("alias").c_str());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.errLines(),
            std::vector<std::string>{"k5run: cannot write alias/new.chip: it is the chip file"});
  EXPECT_EQ(inData, (std::set<std::string>{".", ".."}));
}

// A chip path that is a link loop is refused with its reason, read from
// nothing uninitialised (under valgrind, where the build has it and no
// sanitizer or emulator is in the way).
TEST_F(K5RunSave, AChipLinkLoopIsRefusedWithItsReason) {
  ASSERT_EQ(::symlink("loop.chip", path("loop.chip").c_str()), 0);
  const std::string line = "k5run: chip file loop.chip: " + std::string(std::strerror(ELOOP));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", "out.bin", "--chip", "loop.chip"},
        std::vector<std::string>{"erase", "--chip", "loop.chip"}}) {
    SCOPED_TRACE(args[0]);
    const tRunResult r = run(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errLines(), std::vector<std::string>{line});
  }
#if !defined(__SANITIZE_ADDRESS__)
  const char* const valgrind = "/usr/bin/valgrind";
  if (std::size(kK5RunCommand) > 1 || ::access(valgrind, X_OK) != 0) return;
  mBeforeExec = [valgrind] {
    const char* argv[] = {valgrind,  "-q",     "--error-exitcode=99", LS_K5RUN_PATH, "read",
                          "out.bin", "--chip", "loop.chip",           nullptr};
    ::execv(valgrind, const_cast<char* const*>(argv));
    ::_exit(127);
  };
  const tRunResult r = run({});
  EXPECT_EQ(r.exitCode, 2) << r.described();
  EXPECT_EQ(r.errLines(), std::vector<std::string>{line});
#endif
}

// A run with one call failed (the preload's FAIL): its exit code, its own
// lines on standard error, the summary's error ("" for none), the calls logged.
struct tFailedCall {
  std::string fail;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> errLines;
  std::string error;
  std::vector<std::string> calls;
};

class K5RunSaveCalls : public tK5RunPreloadTest {
protected:
  // Runs each case on a fresh chip.bin beside image.bin; a run that ends ok
  // has placed new.chip, programmed with the image, and nothing else is left.
  void runEach(const std::vector<tFailedCall>& cases) {
    writeBytes(path("image.bin"), imagePattern(2048));
    for (const tFailedCall& c : cases) {
      SCOPED_TRACE(c.fail + " " + c.args.back());
      writeChipFile("chip.bin", 1024, 9);
      forgetLoggedCalls();
      preload("FAIL", c.fail);
      const tRunResult r = run(c.args);
      EXPECT_EQ(r.exitCode, c.exitCode) << r.described();
      std::vector<std::string> lines = r.errLines();
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("k5run: ", 0) != 0; }),
                  lines.end());
      EXPECT_EQ(lines, c.errLines);
      EXPECT_EQ(r.summary("error"), c.error);
      EXPECT_EQ(loggedCallsInFolder(), c.calls);
      std::set<std::string> left = {".", "..", "chip.bin", "image.bin"};
      if (c.exitCode == 0) {
        left.insert("new.chip");
        EXPECT_EQ(chipBytes(path("new.chip")), imagePattern(2048));
      }
      EXPECT_EQ(folderEntries(mFolder), left);
      ::unlink(path("new.chip").c_str());
    }
  }
};

// A file system without hard links (link fails EPERM) takes a new chip in
// one rename that replaces nothing. One that cannot sync a folder (EINVAL)
// keeps its places as it can, and the save goes on. A folder sync that
// fails otherwise fails the save with its reason and keeps no placeholder
// of a new chip.
TEST_F(K5RunSaveCalls, ANewChipWithoutHardLinksAndAFolderSyncThatFails) {
  const std::string folderSync = "fsync:EIO:" + mRealFolder + "$";
  const std::string eio = std::strerror(EIO);
  runEach({
      {"fsync:EINVAL:" + mRealFolder + "$",
       {"program", "image.bin", "--chip", "new.chip"},
       0,
       {},
       "none",
       {"fchmod new.chip.XXXXXX", "fsync new.chip.XXXXXX", "flock new.chip.XXXXXX",
        "rename new.chip.XXXXXX new.chip", "fchmod new.chip.XXXXXX", "fsync new.chip.XXXXXX",
        "flock new.chip.XXXXXX", "rename new.chip.XXXXXX new.chip"}},
      {"link:EPERM",
       {"program", "image.bin", "--chip", "new.chip"},
       0,
       {},
       "none",
       {"fchmod new.chip.XXXXXX", "fsync new.chip.XXXXXX", "flock new.chip.XXXXXX",
        "rename new.chip.XXXXXX new.chip", "fsync .", "fchmod new.chip.XXXXXX",
        "fsync new.chip.XXXXXX", "flock new.chip.XXXXXX", "rename new.chip.XXXXXX new.chip",
        "fsync ."}},
      {folderSync,
       {"erase", "--chip", "new.chip"},
       1,
       {"k5run: cannot save the chip: new.chip: cannot write: " + eio},
       "",
       {"fchmod new.chip.XXXXXX", "fsync new.chip.XXXXXX", "flock new.chip.XXXXXX",
        "rename new.chip.XXXXXX new.chip", "unlink new.chip"}},
      {folderSync,
       {"erase", "--chip", "chip.bin"},
       1,
       {},
       "chip.bin: the new file is in place, but its folder could not be synced: " + eio,
       {"flock chip.bin", "fchmod chip.bin.XXXXXX", "fsync chip.bin.XXXXXX",
        "flock chip.bin.XXXXXX", "rename chip.bin.XXXXXX chip.bin"}},
  });
}

// A lock that fails is named as it failed, not as another run's.
TEST_F(K5RunSaveCalls, ALockThatFailsIsNamedAsItFailed) {
  const std::string enolck = std::strerror(ENOLCK);
  runEach({
      {"flock:ENOLCK",
       {"erase", "--chip", "chip.bin"},
       1,
       {"k5run: cannot lock chip file chip.bin: " + enolck},
       "",
       {}},
      {"flock:ENOLCK",
       {"erase", "--chip", "new.chip"},
       1,
       {"k5run: cannot save the chip: new.chip: cannot write: " + enolck},
       "",
       {"fchmod new.chip.XXXXXX", "fsync new.chip.XXXXXX", "unlink new.chip.XXXXXX"}},
  });
}

}  // namespace
