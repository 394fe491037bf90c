/*
 * Checks the OUT path of a read before the run and writes the read-out after it. check resolves
 * the path once through mPlace and sorts it into standard output, a stream (FIFO or device) or a
 * regular file. It refuses terminals, folders, sockets, the chip file and places that cannot be
 * written. write then takes the route those flags chose.
 */
#include "cOutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileIo.h"
#include "runnerLine.h"

bool cOutFile::check(const std::string& path, const tFileIdentity& chip, std::string& error) {
  mPath = path;
  // "-" is never looked up, so found stays false for it.
  const bool found = path != "-" && mPlace.find(path);
  const tFileIdentity reached = identityOfFd(mPlace.reached());
  // A named path that reaches the file standard output already writes to is handled as standard
  // output.
  mStandardOutput = path == "-" || sameFile(reached, identityOfFd(STDOUT_FILENO));
  struct stat st;
  const bool exists = !mStandardOutput && found && ::fstat(mPlace.reached(), &st) == 0;
  // Anything existing that is neither regular nor a folder counts as a stream here; a socket among
  // them is refused further down.
  mStream = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  // The read-out is binary: no terminal takes it. Only a device is opened to
  // ask: a FIFO's reader would take the open and close as its end.
  const int device = mStream && S_ISCHR(st.st_mode) ? reopened(mPlace.reached(), O_WRONLY) : -1;
  // With device at -1 isatty fails, so terminal is true only for standard output or an opened
  // character device.
  const bool terminal = ::isatty(mStandardOutput ? STDOUT_FILENO : device) == 1;
  if (device >= 0) ::close(device);
  if (mStandardOutput && terminal) {
    return refusal(
        error, "standard output is a terminal: name a file as OUT, or redirect standard output");
  }
  if (mStandardOutput) return true;
  const std::string cannot = "cannot write " + path + ": ";
  if (!found) return refusal(error, "cannot write " + mPlace.error());
  if (exists && S_ISDIR(st.st_mode)) return refusal(error, cannot + "it is a folder");
  // An existing file is compared by the identity it reached; where nothing exists yet, the place's
  // own identity is compared.
  if (sameFile(exists ? reached : mPlace.identity(), chip)) {
    return refusal(error, cannot + "it is the chip file");
  }
  if (exists && S_ISSOCK(st.st_mode)) return refusal(error, cannot + "it is a socket");
  if (terminal) return refusal(error, path + " is a terminal: name a file as OUT");
  if (mStream) {
    // A stream is not opened to check it, so write permission is asked of its descriptor path.
    const bool writable = ::access(descriptorPath(mPlace.reached()).c_str(), W_OK) == 0;
    return writable || refusal(error, cannot + std::strerror(errno));
  }
  if (!mPlace.holdsReached()) return refusal(error, cannot + "it leads to no file in a folder");
  std::string reason;
  if (!mayPlace(mPlace, path, reason) || !singleName(mPlace.reached(), path, reason)) {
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
    const int held = mPlace.reached();
    // A descriptor held from the check means a file existed and is replaced; otherwise a new file
    // is placed under the name.
    if (held >= 0 ? replaceHeld(mPlace, held, bytes, mPath, error)
                  : placeNew(mPlace, bytes, mPath, error))
      return true;
    // With no error text from the helper, errno tells what changed at the name since the check:
    // EEXIST a file appeared, ENOENT it was removed, anything else it was replaced.
    if (!error.empty()) return false;
    const char* what = errno == EEXIST   ? "appeared"
                       : errno == ENOENT ? "was removed"
                                         : "was replaced";
    error = mPath + ": it " + what + " during the run: nothing written";
    return false;
  }
  // Standard output must also close without error for the write to count.
  if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) && closeStandardOutput()) return true;
  return failedWith(error, shown() + ": cannot write");
}

// The FIFO or device checked, opened as the bytes come and written as it takes them.
bool cOutFile::writeStream(const std::vector<unsigned char>& bytes, std::string& error) const {
  const int fd = openWithoutWaiting(mPlace.reached(), O_WRONLY);
  if (fd < 0) return failedWith(error, mPath + ": cannot open");
  const bool ok = writeAll(fd, bytes.data(), bytes.size());
  // close may change errno, so the write's errno is kept and restored when the write failed; when
  // only close failed, close's errno is reported.
  const int reason = errno;
  if (::close(fd) == 0 && ok) return true;
  if (!ok) errno = reason;
  return failedWith(error, mPath + ": cannot write");
}
