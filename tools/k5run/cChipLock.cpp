#include "cChipLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileIdentity.h"
#include "fileIo.h"
#include "runnerLine.h"

// Replacements seen in a row before a run gives up as if the file were busy.
const int kAttempts = 10;

cChipLock::~cChipLock() { release(); }

void cChipLock::release() {
  // Only our own placeholder goes, and only while we still hold it.
  if (mFd >= 0 && mPlaceholder && nameHolds(mFolder, mName, mFd))
    ::unlinkat(mFolder, mName.c_str(), 0);
  if (mFd >= 0) ::close(mFd);
  if (mFolder >= 0) ::close(mFolder);
  mFd = mFolder = -1;
  mPlaceholder = false;
}

int cChipLock::lock(const std::string& path, const std::vector<unsigned char>& placeholder,
                    std::string& error) {
  release();
  const std::string target = resolvedPath(path);
  mFolder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  mName = baseNameOf(target);
  for (int attempt = 0; mFolder >= 0 && attempt < kAttempts; ++attempt) {
    // Non-blocking, so that a FIFO in the chip's place does not hang the run.
    const int fd = ::openat(mFolder, mName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT || placeholder.empty()) return kExitOk;
      mPlaceholder = writeFileIn(mFolder, mName, path, placeholder, error, {-1, -1, true, &mFd});
      if (mPlaceholder) return kExitOk;
      // Another run put its file there first: lock that one.
      if (errno == EEXIST) continue;
      error = "cannot save the chip: " + error;
      return kExitFailed;
    }
    if (!identityOfFd(fd).regular) {
      ::close(fd);
      return kExitOk;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      ::close(fd);
      if (reason == EWOULDBLOCK) break;
      error = "cannot lock chip file " + path + ": " + std::strerror(reason);
      return kExitFailed;
    }
    // A save may have put a new file in the place since we opened the old one.
    if (nameHolds(mFolder, mName, fd)) {
      mFd = fd;
      return kExitOk;
    }
    ::close(fd);
  }
  if (mFolder < 0) return kExitOk;
  error = "chip file " + path + " is in use by another run";
  return kExitBadInput;
}

bool cChipLock::save(const std::vector<unsigned char>& bytes, const std::string& path,
                     std::string& error) {
  int fd = -1;
  if (!writeFileIn(mFolder, mName, path, bytes, error, {mFd, -1, false, &fd})) return false;
  if (mFd >= 0) ::close(mFd);
  mFd = fd;
  mPlaceholder = false;
  return true;
}
