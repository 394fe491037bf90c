// The paths the preload library logs for calls that name a file through an
// open folder (the *at calls), an fd, or an fd opened anew through
// /proc/self/fd: absolute, "." and repeated slashes dropped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "callPaths.h"

namespace {

// Each test gets a fresh folder with an empty "sub" in it, and holds the folder open as mDir so
// that names can be taken relative to it.
class PreloadCallPaths : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/k5run-paths-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The folder's path is resolved because a /proc/self/fd link names the folder by its resolved
    // path, and the fdLink cases expect mFolder itself.
    char* real = ::realpath(pattern, nullptr);
    ASSERT_NE(real, nullptr);
    mFolder = real;
    std::free(real);
    ASSERT_EQ(::mkdir((mFolder + "/sub").c_str(), 0755), 0);
    mDir = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(mDir, 0);
  }
  void TearDown() override {
    // mDir stays -1 when SetUp stopped before the open.
    if (mDir >= 0) ::close(mDir);
    ::rmdir((mFolder + "/sub").c_str());
    ::rmdir(mFolder.c_str());
  }

  std::string mFolder;
  int mDir = -1;
};

TEST_F(PreloadCallPaths, NamesAreJoinedToTheFolderTheyAreTakenFrom) {
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // At the root, "here" is empty so that "chip.bin" expects "/chip.bin" and not "//chip.bin".
  const std::string here = std::string(cwd) == "/" ? "" : cwd;
  const std::string fdLink = "/proc/self/fd/" + std::to_string(mDir);
  // Each case passes dirfd and name to atPath and expects path; for example, "./sub//chip.bin/."
  // taken from the folder loses its "." parts and doubled slash, giving mFolder + "/sub/chip.bin",
  // while "/proc/self/fdx/1" is not an fd link and stays as written.
  const struct {
    int dirfd;
    std::string name;
    std::string path;
  } cases[] = {
      {mDir, "chip.bin.Ab3xY9", mFolder + "/chip.bin.Ab3xY9"},
      {mDir, "./sub//chip.bin/.", mFolder + "/sub/chip.bin"},
      {mDir, "", mFolder},
      {mDir, ".", mFolder},
      {mDir, "/a/./b//c", "/a/b/c"},
      {AT_FDCWD, "chip.bin", here + "/chip.bin"},
      {AT_FDCWD, "/", "/"},
      {AT_FDCWD, fdLink, mFolder},
      {AT_FDCWD, fdLink + "/sub/chip.bin", mFolder + "/sub/chip.bin"},
      {mDir, fdLink + "//sub", mFolder + "/sub"},
      {AT_FDCWD, "/proc/self/fd/", "/proc/self/fd"},
      {AT_FDCWD, "/proc/self/fdx/1", "/proc/self/fdx/1"},
  };
  for (const auto& c : cases) {
    // The trace names the failing case, since each one is checked in one loop.
    SCOPED_TRACE(std::string(c.dirfd == AT_FDCWD ? "AT_FDCWD" : "folder") + ", \"" + c.name + "\"");
    tPath path;
    atPath(c.dirfd, c.name.c_str(), path);
    EXPECT_EQ(std::string(path.text), c.path);
  }
}

TEST_F(PreloadCallPaths, AnFdIsTheFileItIsOpenOn) {
  const int sub = ::openat(mDir, "sub", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(sub, 0);
  tPath path;
  fdPath(sub, path);
  EXPECT_EQ(std::string(path.text), mFolder + "/sub");
  // A name taken from an fd is joined to the folder that fd is open on.
  atPath(sub, "chip.bin", path);
  EXPECT_EQ(std::string(path.text), mFolder + "/sub/chip.bin");
  ::close(sub);
  // Closed: no file to name.
  fdPath(sub, path);
  // Once sub is closed, the expected text is "fd:" and the number, such as "fd:5".
  EXPECT_EQ(std::string(path.text), "fd:" + std::to_string(sub));
}

}  // namespace
