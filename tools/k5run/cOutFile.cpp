#include "cOutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileIo.h"
#include "runnerLine.h"

cOutFile::~cOutFile() {
  if (mHeld >= 0) ::close(mHeld);
}

bool cOutFile::check(const std::string& path, const tFileIdentity& chip, std::string& error) {
  mPath = path;
  const bool found = path != "-" && mPlace.find(path);
  mStandardOutput = path == "-" || sameFile(mPlace.reached(), identityOfFd(STDOUT_FILENO));
  // The read-out is binary: no terminal takes it.
  if (mStandardOutput && ::isatty(STDOUT_FILENO) == 1) {
    return refusal(error,
                   "standard output is a terminal: name a file as OUT, or redirect standard output");
  }
  if (mStandardOutput) return true;
  if (!found) return refusal(error, "cannot write " + mPlace.error());
  struct stat st;
  const bool exists = mPlace.look(st);
  const std::string cannot = "cannot write " + path + ": ";
  if (exists && S_ISDIR(st.st_mode)) return refusal(error, cannot + "it is a folder");
  if (sameFile(mPlace.identity(), chip)) return refusal(error, cannot + "it is the chip file");
  if (exists && S_ISSOCK(st.st_mode)) return refusal(error, cannot + "it is a socket");
  if (exists) mHeld = mPlace.open(O_PATH);
  mStream = exists && !S_ISREG(st.st_mode);
  if (mStream) return checkStream(st, error);
  std::string reason;
  if (!mayPlace(mPlace, path, reason) || (mHeld >= 0 && !singleName(mHeld, path, reason))) {
    return refusal(error, "cannot write " + reason);
  }
  return true;
}

bool cOutFile::checkStream(const struct stat& st, std::string& error) const {
  // Only a device is opened to ask: a FIFO's reader would take the open and close as its end.
  if (S_ISCHR(st.st_mode)) {
    const int fd = mPlace.open(O_WRONLY | O_NONBLOCK | O_NOCTTY);
    const bool terminal = fd >= 0 && ::isatty(fd) == 1;
    if (fd >= 0) ::close(fd);
    if (terminal) return refusal(error, mPath + " is a terminal: name a file as OUT");
  }
  if (::faccessat(mPlace.folder(), mPlace.name().c_str(), W_OK, 0) != 0) {
    return refusal(error, "cannot write " + mPath + ": " + std::strerror(errno));
  }
  return true;
}

std::string cOutFile::shown() const {
  if (mPath == "-") return "standard output";
  return mStandardOutput ? mPath : mPlace.shown();
}

bool cOutFile::write(const std::vector<unsigned char>& bytes, std::string& error) {
  if (mStandardOutput) {
    if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) && closeStandardOutput()) return true;
    const int reason = errno;
    error = shown() + ": cannot write: " + std::strerror(reason);
    errno = reason;
    return false;
  }
  if (mStream) return writeStream(bytes, error);
  const bool placed = mHeld >= 0 ? replaceHeld(mPlace, mHeld, bytes, mPath, error)
                                 : placeNew(mPlace, bytes, mPath, error);
  return placed || (error.empty() ? refusedPlace(error) : false);
}

// A FIFO or a device, written as the bytes come; the one checked only.
bool cOutFile::writeStream(const std::vector<unsigned char>& bytes, std::string& error) const {
  const int fd = openWithoutWaiting(mPlace, O_WRONLY);
  if (fd < 0 && errno == ELOOP) return refusedPlace(error);
  if (fd < 0) {
    const int reason = errno;
    error = mPath + ": cannot open: " + std::strerror(reason);
    errno = reason;
    return false;
  }
  if (!sameFile(identityOfFd(fd), identityOfFd(mHeld))) {
    ::close(fd);
    errno = ESTALE;
    return refusedPlace(error);
  }
  const bool ok = writeAll(fd, bytes.data(), bytes.size());
  const int reason = errno;
  if (::close(fd) == 0 && ok) return true;
  if (!ok) errno = reason;
  const int failure = errno;
  error = mPath + ": cannot write: " + std::strerror(failure);
  errno = failure;
  return false;
}

// The words for a place that no longer holds what it held when checked.
bool cOutFile::refusedPlace(std::string& error) const {
  const char* what = errno == EEXIST ? "appeared" : errno == ENOENT ? "was removed" : "was replaced";
  error = mPath + ": it " + what + " during the run: nothing written";
  return false;
}
