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
  const std::string cannot = "cannot write " + path + ": ";
  struct stat st;
  const bool exists = !mStandardOutput && found && mPlace.look(st);
  if (exists) mHeld = mPlace.open(O_PATH);
  mStream = exists && !S_ISREG(st.st_mode);
  // The read-out is binary: no terminal takes it. Only a device is opened to
  // ask: a FIFO's reader would take the open and close as its end.
  const int device = mStream && S_ISCHR(st.st_mode) ? mPlace.open(O_WRONLY | O_NONBLOCK | O_NOCTTY) : -1;
  const bool terminal = ::isatty(mStandardOutput ? STDOUT_FILENO : device) == 1;
  if (device >= 0) ::close(device);
  if (mStandardOutput && terminal) {
    return refusal(error,
                   "standard output is a terminal: name a file as OUT, or redirect standard output");
  }
  if (mStandardOutput) return true;
  if (!found) return refusal(error, "cannot write " + mPlace.error());
  if (exists && S_ISDIR(st.st_mode)) return refusal(error, cannot + "it is a folder");
  if (sameFile(mPlace.identity(), chip)) return refusal(error, cannot + "it is the chip file");
  if (exists && S_ISSOCK(st.st_mode)) return refusal(error, cannot + "it is a socket");
  if (terminal) return refusal(error, path + " is a terminal: name a file as OUT");
  if (mStream && ::faccessat(mPlace.folder(), mPlace.name().c_str(), W_OK, 0) != 0) {
    return refusal(error, cannot + std::strerror(errno));
  }
  std::string reason;
  if (!mStream && (!mayPlace(mPlace, path, reason) || !singleName(mHeld, path, reason))) {
    return refusal(error, "cannot write " + reason);
  }
  return true;
}

std::string cOutFile::shown() const {
  if (mPath == "-") return "standard output";
  return mStandardOutput ? mPath : mPlace.shown();
}

bool cOutFile::write(const std::vector<unsigned char>& bytes, std::string& error) {
  if (mStream) return writeStream(bytes, error);
  if (!mStandardOutput) {
    if (mHeld >= 0 ? replaceHeld(mPlace, mHeld, bytes, mPath, error)
                   : placeNew(mPlace, bytes, mPath, error))
      return true;
    return !error.empty() ? false : changed(error);
  }
  if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) && closeStandardOutput()) return true;
  const int reason = errno;
  error = shown() + ": cannot write: " + std::strerror(reason);
  errno = reason;
  return false;
}

// The FIFO or device checked, opened as the bytes come and written as it takes them.
bool cOutFile::writeStream(const std::vector<unsigned char>& bytes, std::string& error) const {
  const int fd = openWithoutWaiting(mPlace, O_WRONLY);
  if (fd < 0 && errno != ELOOP) {
    const int reason = errno;
    error = mPath + ": cannot open: " + std::strerror(reason);
    errno = reason;
    return false;
  }
  if (fd < 0 || !sameFile(identityOfFd(fd), identityOfFd(mHeld))) {
    if (fd >= 0) ::close(fd);
    errno = ESTALE;
    return changed(error);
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

bool cOutFile::changed(std::string& error) const {
  const char* what = errno == EEXIST ? "appeared" : errno == ENOENT ? "was removed" : "was replaced";
  error = mPath + ": it " + what + " during the run: nothing written";
  return false;
}
