#include "fileIo.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cFilePlace.h"
#include "fileIdentity.h"
#include "runnerLine.h"
#include "stopSignals.h"

namespace {

const char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// ".XXXXXX" after the name.
const std::size_t kTempSuffix = 7;
const int kTempAttempts = 100;
// How often an open tries a FIFO again while it has no reader.
const int kReaderPollMs = 20;

// Why the file or folder open in fd cannot be replaced or renamed in, from
// its attributes; "" for none, also on a file system without attributes.
std::string attributeReason(int fd) {
  int flags = 0;
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return "";
  if (flags & FS_IMMUTABLE_FL) return "is immutable (chattr +i)";
  return (flags & FS_APPEND_FL) != 0 ? "is append-only (chattr +a)" : "";
}

// Why a file the user may write still cannot give its name to a new one ("":
// it can): a sticky folder keeps it from all but its owner, the folder's and
// root; a mount point's name is busy.
std::string nameKept(const cFilePlace& place, const struct stat& file) {
  struct stat folder;
  struct statx a, b;
  const uid_t user = ::geteuid();
  if (::fstat(place.folder(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && user != 0 &&
      user != file.st_uid && user != folder.st_uid)
    return "another user's file in a sticky folder";
  const bool mount =
      ::statx(place.folder(), place.name().c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &a) == 0 &&
      ::statx(place.folder(), "", AT_EMPTY_PATH, STATX_MNT_ID, &b) == 0 &&
      (a.stx_mask & b.stx_mask & STATX_MNT_ID) != 0 && a.stx_mnt_id != b.stx_mnt_id;
  return mount ? "it is a mount point" : "";
}

// A temporary file beside the place's, created new, its name cut to fit the
// folder's name length: "chip.bin.Ab3xY9".
int createTemp(const cFilePlace& place, std::string& temp) {
  const long longest = ::fpathconf(place.folder(), _PC_NAME_MAX);
  const std::string stem =
      place.name().substr(0, (longest > 0 ? longest : NAME_MAX) - kTempSuffix) + ".";
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(::getpid()) << 16) ^
                       static_cast<std::uint64_t>(now.tv_sec);
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    temp = stem;
    for (std::size_t i = 1; i < kTempSuffix; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      temp += kTempChars[(seed >> 33) % (sizeof kTempChars - 1)];
    }
    const int fd =
        ::openat(place.folder(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The old file's owner and group as far as the process may set them, and its
// permission bits but the set-ID ones, which would give the new content its
// powers (or a new file's bits); the content, the lock, synced: whole before
// it takes a place.
bool fillTemp(int fd, const std::vector<unsigned char>& bytes, const struct stat* old, bool lock) {
  mode_t mode = ::umask(0);
  ::umask(mode);
  mode = 0666 & ~mode;
  if (old != nullptr) {
    mode = old->st_mode & 0777;
    // Root may give any owner, a user a group of their own; the rest stays the run's.
    const bool owned = ::fchown(fd, old->st_uid, old->st_gid) == 0 ||
                       ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
    static_cast<void>(owned);
  }
  return writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
         (!lock || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
}

// Into its place in one step: over `old` while the name still holds it, or
// only where nothing is (a file system without RENAME_NOREPLACE gets a link
// and an unlink, two names for a moment); temp is cleared once it took the
// place. Then the folder is synced, so that the place is kept, and a new
// file whose place is not kept goes again. False with why empty where the
// name does not hold what it must.
bool placeTemp(const cFilePlace& place, std::string& temp, int fd, const struct stat* old,
               std::string& why) {
  const int folder = place.folder();
  const char* name = place.name().c_str();
  struct stat now;
  if (old != nullptr) {
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!sameFile(identityOf(now), identityOf(*old))) {
      errno = ESTALE;
      return false;
    }
    if (::renameat(folder, temp.c_str(), folder, name) != 0) return failedWith(why, "cannot write");
    temp.clear();
    if (::fsync(folder) == 0 || errno == EINVAL) return true;
    return failedWith(why, "the new file is in place, but its folder could not be synced");
  }
  if (::renameat2(folder, temp.c_str(), folder, name, RENAME_NOREPLACE) != 0) {
    if ((errno != EINVAL && errno != ENOSYS) ||
        ::linkat(folder, temp.c_str(), folder, name, 0) != 0)
      return errno == EEXIST ? false : failedWith(why, "cannot write");
    ::unlinkat(folder, temp.c_str(), 0);
  }
  temp.clear();
  // A file system that cannot sync a folder keeps its places as it can.
  if (::fsync(folder) == 0 || errno == EINVAL) return true;
  failedWith(why, "cannot write");
  if (nameHolds(folder, name, fd)) ::unlinkat(folder, name, 0);
  return false;
}

// A new file at the place, over the file open in held (-1: where nothing is).
bool writePlaced(const cFilePlace& place, int held, const std::vector<unsigned char>& bytes,
                 const std::string& path, std::string& error, int* lockedFd) {
  std::string temp;
  const int fd = createTemp(place, temp);
  if (fd < 0) return failedWith(error, path + ": cannot create a temporary file beside it");
  struct stat old;
  const struct stat* over = held >= 0 && ::fstat(held, &old) == 0 ? &old : nullptr;
  std::string why;
  const bool ok = fillTemp(fd, bytes, over, lockedFd != nullptr)
                      ? placeTemp(place, temp, fd, over, why)
                      : failedWith(why, "cannot write");
  const int reason = errno;
  if (!ok) {
    if (!temp.empty()) ::unlinkat(place.folder(), temp.c_str(), 0);
    ::close(fd);
    error = why.empty() ? "" : path + ": " + why;
    errno = reason;
    return false;
  }
  if (lockedFd != nullptr) *lockedFd = fd;
  return lockedFd != nullptr || ::close(fd) == 0 || failedWith(error, path + ": cannot write");
}

// One write that does not wait: a regular file's or a block device's, or one
// on a description of the run's own (O_NONBLOCK); on one it shares with
// other processes (a socket, a pipe it could not open anew, a device) what
// the descriptor takes now.
long writeNow(int fd, const unsigned char* bytes, std::size_t size) {
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) ||
      S_ISBLK(st.st_mode)) {
    return static_cast<long>(::write(fd, bytes, size));
  }
  if (S_ISSOCK(st.st_mode)) return static_cast<long>(::send(fd, bytes, size, MSG_DONTWAIT));
  // After POLLOUT a pipe takes PIPE_BUF bytes without waiting.
  struct pollfd ready = {fd, POLLOUT, 0};
  if (::poll(&ready, 1, 0) <= 0) {
    errno = EAGAIN;
    return -1;
  }
  return static_cast<long>(::write(fd, bytes, size < PIPE_BUF ? size : PIPE_BUF));
}

}  // namespace

bool writeAll(int fd, const void* data, std::size_t size, int givesUpAt) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < size;) {
    const long n = writeNow(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (!waitUntilReady(fd, POLLOUT, givesUpAt)) return false;
    } else if (n == 0 || errno != EINTR) {
      // The stop signal that ended the reader or hung up the terminal came here too.
      const int reason = n == 0 ? EIO : errno;
      const bool givenUp =
          (reason == EPIPE || reason == EIO) && !identityOfFd(fd).regular && stopSignalNoted() != 0;
      errno = givenUp ? EINTR : reason;
      return false;
    }
  }
  return true;
}

bool readWhole(int fd, std::size_t maxBytes, std::vector<unsigned char>& bytes,
               std::string& reason) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return refusal(reason, "it is a folder");
  bytes.clear();
  unsigned char chunk[65536];
  // Before its writer comes a FIFO reads as empty: an end counts once data
  // or poll showed that one came.
  for (bool cameOnce = false;; cameOnce = true) {
    const long n = static_cast<long>(::read(fd, chunk, sizeof chunk));
    if (n == 0 && cameOnce) return true;
    if (n > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    } else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !waitUntilReady(fd, POLLIN, 1)) {
      return refusal(reason, std::strerror(errno));
    }
    if (bytes.size() > maxBytes) {
      return refusal(reason, "more than " + std::to_string(maxBytes) + " bytes");
    }
  }
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int reopened(int fd, int flags) {
  return ::open(descriptorPath(fd).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int openWithoutWaiting(int file, int flags) {
  for (;;) {
    const int fd = reopened(file, flags);
    struct stat st;
    if (fd >= 0 || errno != ENXIO || ::fstat(file, &st) != 0 || !S_ISFIFO(st.st_mode)) return fd;
    if (!waitUntilReady(-1, 0, 1, kReaderPollMs)) return -1;
  }
}

bool placeNew(const cFilePlace& place, const std::vector<unsigned char>& bytes,
              const std::string& path, std::string& error, int* lockedFd) {
  return writePlaced(place, -1, bytes, path, error, lockedFd);
}

bool replaceHeld(const cFilePlace& place, int held, const std::vector<unsigned char>& bytes,
                 const std::string& path, std::string& error, int* lockedFd) {
  return writePlaced(place, held, bytes, path, error, lockedFd);
}

bool mayPlace(const cFilePlace& place, const std::string& path, std::string& error) {
  struct stat st;
  const std::string cannotTake = ": a new file cannot take its place";
  if (place.look(st)) {
    if (S_ISDIR(st.st_mode)) return refusal(error, path + ": it is a folder");
    const int fd = place.open(O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const std::string reason = attributeReason(fd);
    if (fd >= 0) ::close(fd);
    if (!reason.empty()) return refusal(error, path + ": it " + reason + cannotTake);
    // As cp decides: root may write any file.
    if (::faccessat(place.folder(), place.name().c_str(), W_OK, 0) != 0)
      return failedWith(error, path);
    const std::string kept = nameKept(place, st);
    if (!kept.empty()) return refusal(error, path + ": " + kept + cannotTake);
  }
  const std::string folder = path + ": folder " + place.folderShown();
  if (place.folderError() != 0) {
    return refusal(error, folder + ": " + std::strerror(place.folderError()));
  }
  if (::faccessat(place.folder(), ".", W_OK | X_OK, 0) != 0) {
    return refusal(error, folder + " is not writable");
  }
  const std::string reason = attributeReason(place.folder());
  return reason.empty() ||
         refusal(error, folder + " " + reason + ": no file can be renamed into it");
}

bool singleName(int fd, const std::string& path, std::string& error) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
  return refusal(error, path + ": it has " + std::to_string(st.st_nlink) +
                            " hard links, and the new file would take the place of one");
}

bool closeStandardOutput() {
  // Closed also where close says EINTR.
  const bool closed = ::close(STDOUT_FILENO) == 0 || errno == EINTR;
  const int reason = errno;
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd > STDOUT_FILENO) {
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  errno = reason;
  return closed;
}
