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

#include "fileIdentity.h"
#include "stopSignals.h"

namespace {

const int kMaxLinks = 40;
const int kTempAttempts = 100;
const char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// ".XXXXXX" after the name.
const std::size_t kTempSuffix = 7;
// How often an open tries a FIFO again while it has no reader.
const int kReaderPollMs = 20;

bool isRegularOrMissing(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

// Opened so that it never waits (O_NONBLOCK): its reads and writes wait in
// waitUntilReady. A FIFO without a reader yet is tried again until one comes
// or the first stop signal.
int openWithoutWaiting(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 || errno != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
      return fd;
    }
    if (!waitUntilReady(-1, 0, 1, kReaderPollMs)) return -1;
  }
}

// The reason a file or folder cannot be replaced or renamed in, from its
// attributes; "" when none. A file system without attributes has none.
std::string attributeReason(const std::string& path, bool folder) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return "";
  int flags = 0;
  const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  if (!known) return "";
  if (flags & FS_IMMUTABLE_FL) return "is immutable (chattr +i)";
  if (flags & FS_APPEND_FL) return "is append-only (chattr +a)";
  return "";
}

bool folderCheck(const std::string& path, bool write, std::string& error) {
  const std::string folder = folderOf(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    error = path + ": folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = path + ": " + folder + " is not a folder";
    return false;
  }
  if (!write) return true;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = path + ": folder " + folder + " is not writable";
    return false;
  }
  const std::string reason = attributeReason(folder, true);
  if (!reason.empty()) {
    error = path + ": folder " + folder + " " + reason + ": no file can be renamed into it";
    return false;
  }
  return true;
}

// The folder a save writes in, open for its fsync and the *at calls: short names at any depth.
struct tSaveFolder {
  int fd;
  std::string name;  // the file's name in it
  std::string temp;  // the temporary file's name, once made
};

// The kernel's rule, which a runner following links itself must keep: in a
// sticky folder that others may write, only the follower's and the folder owner's.
bool followable(const std::string& link) {
  struct stat own, folder;
  if (::lstat(link.c_str(), &own) != 0 || ::stat(folderOf(link).c_str(), &folder) != 0) return true;
  const mode_t open = S_ISVTX | S_IWOTH;
  return (folder.st_mode & open) != open || own.st_uid == ::geteuid() ||
         own.st_uid == folder.st_uid;
}

// Why a file the user may write still cannot give its name to a new one ("":
// it can): a sticky folder keeps it from all but its owner, the folder's and
// root; a mount point's name is busy.
std::string nameKept(const std::string& target, const struct stat& file) {
  struct stat folder;
  struct statx a, b;
  const uid_t user = ::geteuid();
  if (::stat(folderOf(target).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
      user != 0 && user != file.st_uid && user != folder.st_uid)
    return "another user's file in a sticky folder";
  const bool mount = ::statx(AT_FDCWD, target.c_str(), 0, STATX_MNT_ID, &a) == 0 &&
                     ::statx(AT_FDCWD, folderOf(target).c_str(), 0, STATX_MNT_ID, &b) == 0 &&
                     (a.stx_mask & b.stx_mask & STATX_MNT_ID) != 0 && a.stx_mnt_id != b.stx_mnt_id;
  return mount ? "it is a mount point" : "";
}

// A temporary file beside the file, created new, its name cut to fit the
// folder's name length: "chip.bin.Ab3xY9".
int createTemp(tSaveFolder& folder) {
  long longest = ::fpathconf(folder.fd, _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  std::string stem = folder.name;
  if (stem.size() + kTempSuffix > static_cast<std::size_t>(longest)) {
    stem.resize(static_cast<std::size_t>(longest) - kTempSuffix);
  }
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(::getpid()) << 16) ^
                       static_cast<std::uint64_t>(now.tv_sec);
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string name = stem + ".";
    for (std::size_t i = 0; i + 1 < kTempSuffix; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      name += kTempChars[(seed >> 33) % (sizeof kTempChars - 1)];
    }
    const int fd = ::openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      if (fd >= 0) folder.temp = name;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

// The old file's owner and group as far as the process may set them, and its
// permission bits but the set-ID ones, which would give the new content its
// powers (or a new file's bits); the content, the lock, synced: whole before
// it takes a place.
bool fillTemp(int fd, const std::vector<unsigned char>& bytes, const tSaveFolder& folder,
              bool lock) {
  struct stat old;
  mode_t mode = ::umask(0);
  ::umask(mode);
  mode = 0666 & ~mode;
  if (::fstatat(folder.fd, folder.name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 0777;
    // Root may give any owner, a user a group of their own; the rest stays the run's.
    const bool owned = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                       ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);
  }
  return writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
         (!lock || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
}

// Into its place in one step, replacing what is there or (NOREPLACE) not;
// only a file system without NOREPLACE gets a link and an unlink, two names
// for a moment. Then the folder is synced, so that the place is kept; a new
// file whose place is not kept goes again. Refused, with no errno, when the
// name no longer holds the file it must (held) or holds the one it must not.
bool placeTemp(const tSaveFolder& folder, int fd, const tPlacement& how, std::string& refused) {
  const char* temp = folder.temp.c_str();
  const char* name = folder.name.c_str();
  const bool keepExisting = how.keepExisting;
  if (how.heldFd >= 0 && !nameHolds(folder.fd, name, how.heldFd))
    refused = "the chip file was replaced during the run: nothing saved";
  if (how.avoidedFd >= 0 && nameHolds(folder.fd, name, how.avoidedFd))
    refused = "it is the chip file now: nothing written";
  if (!refused.empty()) return false;
  if (::renameat2(folder.fd, temp, folder.fd, name, keepExisting ? RENAME_NOREPLACE : 0) != 0) {
    if (!keepExisting || (errno != EINVAL && errno != ENOSYS) ||
        ::linkat(folder.fd, temp, folder.fd, name, 0) != 0)
      return false;
    ::unlinkat(folder.fd, temp, 0);
  }
  // A file system that cannot sync a folder keeps its places as it can.
  if (::fsync(folder.fd) == 0 || errno == EINVAL) return true;
  const int reason = errno;
  if (keepExisting && nameHolds(folder.fd, folder.name, fd)) ::unlinkat(folder.fd, name, 0);
  errno = reason;
  return false;
}

// One write that does not wait: a regular file's, or one on a description
// of the run's own (O_NONBLOCK); on one it shares with other processes (a
// socket, or a pipe it could not open anew) what the descriptor takes now.
long writeNow(int fd, const unsigned char* bytes, std::size_t size) {
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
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

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const void* data, std::size_t size, int givesUpAt) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const long n = writeNow(fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      errno = EIO;
      return false;
    } else if (errno == EAGAIN) {
      if (!waitUntilReady(fd, POLLOUT, givesUpAt)) return false;
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                   std::string& error) {
  const int fd = openWithoutWaiting(path, O_RDONLY);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const auto failed = [&](const std::string& why) {
    error = path + ": " + why;
    ::close(fd);
    return false;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return failed("it is a folder");
  bytes.clear();
  unsigned char chunk[65536];
  // Before its writer comes a FIFO reads as empty: an end counts once data
  // or poll showed that one came.
  for (bool cameOnce = false;;) {
    const long n = static_cast<long>(::read(fd, chunk, sizeof chunk));
    if (n == 0 && cameOnce) break;
    if (n > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    } else if ((n < 0 && errno != EAGAIN && errno != EINTR) || !waitUntilReady(fd, POLLIN, 1)) {
      return failed(std::strerror(errno));
    }
    cameOnce = true;
    if (bytes.size() > maxBytes) return failed("more than " + std::to_string(maxBytes) + " bytes");
  }
  ::close(fd);
  return true;
}

std::string resolvedPath(const std::string& path, std::string* refusal) {
  std::string current = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n < 0) return current;
    if (!followable(current)) {
      if (refusal == nullptr) return current;
      *refusal = current + ": another user's link in a sticky folder: not followed";
      return "";
    }
    const std::string link(target, static_cast<std::size_t>(n));
    const std::string folder = folderOf(current);
    current = link[0] == '/' || current.find('/') == std::string::npos ? link : folder + "/" + link;
  }
  return path;
}

bool writeFileIn(int folderFd, const std::string& name, const std::string& path,
                 const std::vector<unsigned char>& bytes, std::string& error,
                 const tPlacement& how) {
  tSaveFolder folder{folderFd, name, ""};
  // A folder that could not be opened keeps the open's errno.
  const int fd = folderFd >= 0 ? createTemp(folder) : -1;
  if (fd < 0) {
    error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    return false;
  }
  std::string refused;
  const bool ok =
      fillTemp(fd, bytes, folder, how.lockedFd != nullptr) && placeTemp(folder, fd, how, refused);
  const int reason = errno;
  if (!ok) {
    ::unlinkat(folder.fd, folder.temp.c_str(), 0);
    ::close(fd);
    error = path + ": " +
            (refused.empty() ? "cannot write: " + std::string(std::strerror(reason)) : refused);
    errno = reason;
    return false;
  }
  if (how.lockedFd != nullptr) *how.lockedFd = fd;
  if (how.lockedFd != nullptr || ::close(fd) == 0) return true;
  error = path + ": cannot write: " + std::strerror(errno);
  return false;
}

bool isStandardOutput(const std::string& path) {
  return path == "-" || sameFile(identityOfFd(STDOUT_FILENO), identityOf(path));
}

bool writeOutput(const std::string& path, const std::vector<unsigned char>& bytes,
                 std::string& error, int chipFd) {
  if (isStandardOutput(path)) {
    if (!writeAll(STDOUT_FILENO, bytes.data(), bytes.size())) {
      error = (path == "-" ? std::string("standard output") : path) +
              ": cannot write: " + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (isRegularOrMissing(path)) {
    const std::string target = resolvedPath(path);
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = writeFileIn(folder, baseNameOf(target), path, bytes, error, {-1, chipFd});
    if (folder >= 0) ::close(folder);
    return ok;
  }
  // A FIFO or a device takes the bytes as they come; there is nothing to rename.
  const int fd = openWithoutWaiting(path, O_WRONLY);
  if (fd < 0) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  const bool ok = writeAll(fd, bytes.data(), bytes.size());
  const int reason = errno;
  if (::close(fd) != 0 || !ok) {
    if (!ok) errno = reason;
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool outputIsWritable(const std::string& path, std::string& error) {
  if (isStandardOutput(path)) return true;
  if (isRegularOrMissing(path)) {
    if (!replaceable(path, error)) return false;
    const int fd = ::open(resolvedPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    const bool single = singleName(fd, path, error);
    ::close(fd);
    return single;
  }
  if (::access(path.c_str(), W_OK) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool replaceable(const std::string& path, std::string& error) {
  const std::string target = resolvedPath(path, &error);
  if (target.empty()) return false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = path + ": it is a folder";
      return false;
    }
    const std::string reason = attributeReason(target, false);
    if (!reason.empty()) {
      error = path + ": it " + reason + ": a new file cannot take its place";
      return false;
    }
    // As cp decides: root may write any file.
    if (::access(target.c_str(), W_OK) != 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    const std::string kept = nameKept(target, st);
    if (!kept.empty()) {
      error = path + ": " + kept + ": a new file cannot take its place";
      return false;
    }
  }
  return folderCheck(target, true, error);
}

bool singleName(int fd, const std::string& path, std::string& error) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
  error = path + ": it has " + std::to_string(st.st_nlink) +
          " hard links, and the new file would take the place of one";
  return false;
}

bool folderExists(const std::string& path, std::string& error) {
  const std::string target = resolvedPath(path, &error);
  return !target.empty() && folderCheck(target, false, error);
}
