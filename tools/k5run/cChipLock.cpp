#include "cChipLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cFilePlace.h"
#include "fileIdentity.h"
#include "fileIo.h"
#include "runnerLine.h"

// Replacements seen in a row before a run gives up as if the file were busy.
const int kAttempts = 10;

cChipLock::~cChipLock() { release(); }

void cChipLock::release() {
  // Only our own placeholder goes, and only while we still hold it.
  if (mFd >= 0 && mPlaceholder && nameHolds(mPlace.folder(), mPlace.name(), mFd))
    ::unlinkat(mPlace.folder(), mPlace.name().c_str(), 0);
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  mPlaceholder = false;
}

int cChipLock::lock(const std::vector<unsigned char>& placeholder, const std::string& path,
                    std::string& error) {
  release();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Non-blocking, so that a FIFO in the chip's place does not hang the run.
    const int fd = mPlace.open(O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno != ENOENT) {
      // A link put at the name since the run found it is not followed.
      error = "chip file " + path + ": " +
              (errno == ELOOP ? "a link took its place: not followed" : std::strerror(errno));
      return kExitBadInput;
    }
    if (fd < 0) {
      if (placeholder.empty()) return kExitOk;
      mPlaceholder = placeNew(mPlace, placeholder, path, error, &mFd);
      if (mPlaceholder) return kExitOk;
      // Another run put its file there first: lock that one.
      if (error.empty()) continue;
      error = "cannot save the chip: " + error;
      return kExitFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      ::close(fd);
      if (reason == EWOULDBLOCK) break;
      error = "cannot lock chip file " + path + ": " + std::strerror(reason);
      return kExitFailed;
    }
    // A save may have put a new file in the place since we opened the old one.
    if (nameHolds(mPlace.folder(), mPlace.name(), fd)) {
      mFd = fd;
      return kExitOk;
    }
    ::close(fd);
  }
  error = "chip file " + path + " is in use by another run";
  return kExitBadInput;
}

bool cChipLock::save(const std::vector<unsigned char>& bytes, const std::string& path,
                     std::string& error) {
  int fd = -1;
  if (!replaceHeld(mPlace, mFd, bytes, path, error, &fd)) {
    if (error.empty()) {
      error = path + ": the chip file was " + (errno == ENOENT ? "removed" : "replaced") +
              " during the run: nothing saved";
    }
    return false;
  }
  if (mFd >= 0) ::close(mFd);
  mFd = fd;
  mPlaceholder = false;
  return true;
}
