#include "cFilePlace.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// As many as the kernel follows in one path.
const int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Open for reading where that may be (a save syncs it, its attributes are
// read), else for the names in it alone, with readError saying why.
int openFolder(int base, const std::string& folder, int& readError) {
  readError = 0;
  const int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  readError = errno;
  return ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

cFilePlace::~cFilePlace() { close(); }

void cFilePlace::close() {
  if (mFolder >= 0) ::close(mFolder);
  mFolder = -1;
}

bool cFilePlace::failed(const std::string& why) {
  close();
  mError = why;
  return false;
}

std::string cFilePlace::folderShown() const { return folderOf(mShown); }

bool cFilePlace::find(const std::string& path) {
  close();
  mPath = path;
  mShown = path;
  mReached = tFileIdentity();
  std::string current = path;
  int base = AT_FDCWD;
  for (int links = 0; links <= kMaxLinks; ++links) {
    mFolder = openFolder(base, folderOf(current), mFolderError);
    const int reason = errno;
    if (base >= 0) ::close(base);
    if (mFolder < 0) return failed(path + ": folder " + folderShown() + ": " + std::strerror(reason));
    mName = baseNameOf(current);
    // "adir/" names the folder itself.
    if (mName.empty()) mName = ".";
    const int at = ::openat(mFolder, mName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0 && errno != ENOENT) return failed(path + ": " + std::strerror(errno));
    const tFileIdentity here = at >= 0 ? identityOfFd(at) : tFileIdentity();
    if (!here.link) {
      if (at >= 0) ::close(at);
      if (links == 0) mReached = here;
      // Through a link the kernel reached a file that has no name of its own here.
      return !mReached.exists || sameFile(here, mReached) ||
             failed(path + ": it leads to no file in a folder");
    }
    std::string next;
    const bool followed = followLink(at, links == 0, next);
    ::close(at);
    if (!followed) return false;
    mShown = next[0] == '/' || mShown.find('/') == std::string::npos ? next
                                                                      : folderShown() + "/" + next;
    current = next;
    base = mFolder;
    mFolder = -1;
  }
  return failed(path + ": " + std::strerror(ELOOP));
}

// The link open in `link` at the name: its target in next, once the kernel
// has followed it (or found that it leads to a name not there yet) and the
// name still holds it.
bool cFilePlace::followLink(int link, bool first, std::string& next) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(link, "", target, sizeof target);
  const int followed = ::openat(mFolder, mName.c_str(), O_PATH | O_CLOEXEC);
  const int reason = errno;
  if (first && followed >= 0) mReached = identityOfFd(followed);
  if (followed >= 0) ::close(followed);
  if (followed < 0 && reason != ENOENT) return failed(mPath + ": " + std::strerror(reason));
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof target) || !nameHolds(mFolder, mName, link))
    return failed(mPath + ": it changed as it was looked up");
  next.assign(target, static_cast<std::size_t>(n));
  return true;
}

bool cFilePlace::look(struct stat& st) const {
  return mFolder >= 0 && ::fstatat(mFolder, mName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int cFilePlace::open(int flags) const {
  return ::openat(mFolder, mName.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

tFileIdentity cFilePlace::identity() const {
  struct stat st;
  if (look(st)) return identityOf(st);
  tFileIdentity place;
  if (mFolder >= 0 && ::fstat(mFolder, &st) == 0) {
    place.folderDevice = st.st_dev;
    place.folderInode = st.st_ino;
    place.name = mName;
  }
  return place;
}
