/*
 * Resolves a path once into an open folder descriptor and a last name, following links by hand, so
 * that each link read is the one the kernel itself judged. find first opens the whole path with
 * O_PATH to keep the file the kernel reaches. It then loops: it opens the folder of the current
 * path from the previous folder and looks at the last name without following it. A name that is no
 * link ends the search; a link is read, checked to be still in place, and its target becomes the
 * next current path. After find, look, open, identity and holdsReached all go through mFolder and
 * mName, and failed closes both descriptors and keeps the reason.
 */
#include "cFilePlace.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileIo.h"

namespace {

// As many as the kernel follows in one path.
const int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // "chip.bin" gives ".", "/chip" gives "/", and "data/chip.bin" gives "data".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

cFilePlace::~cFilePlace() { failed(""); }

bool cFilePlace::failed(const std::string& why) {
  // failed always returns false, so find can end with return failed(...); the destructor calls it
  // only to close the descriptors.
  for (int* fd : {&mFolder, &mReached}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  mError = why;
  return false;
}

std::string cFilePlace::folderShown() const { return folderOf(mShown); }

std::string cFilePlace::shown() const {
  struct stat st;
  // mShown stays while its folder still names the same folder as mFolder; otherwise the folder's
  // current path is read through descriptorPath(mFolder), and mName is put after it.
  if (::stat(folderShown().c_str(), &st) == 0 && sameFile(identityOf(st), identityOfFd(mFolder)))
    return mShown;
  char folder[PATH_MAX];
  const ssize_t n = ::readlink(descriptorPath(mFolder).c_str(), folder, sizeof folder);
  // A link text that fills the buffer may be cut, so mShown is kept instead.
  return n > 0 && n < static_cast<ssize_t>(sizeof folder)
             ? std::string(folder, static_cast<std::size_t>(n)) + "/" + mName
             : mShown;
}

bool cFilePlace::find(const std::string& path) {
  mShown = path;
  // ENOENT leaves mReached at -1, since the path may lead to a name not there yet.
  mReached = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (mReached < 0 && errno != ENOENT) return failed(path + ": " + std::strerror(errno));
  std::string current = path;
  int base = AT_FDCWD;
  // Each round resolves at most one link: a chain of 40 ends in round 40 on a name that is no
  // link, while a 41st link runs out the loop with ELOOP.
  for (int links = 0; links <= kMaxLinks; ++links) {
    const std::string folder = folderOf(current);
    mFolder = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    mFolderError = mFolder < 0 ? errno : 0;
    // One the user may search but not list still gives the names in it.
    if (mFolderError == EACCES)
      mFolder = ::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Taken after the O_PATH retry, so the reason is the error of the last open tried.
    const int reason = errno;
    // Each previous folder is handed to base further down and closed here, one round later.
    if (base >= 0) ::close(base);
    if (mFolder < 0)
      return failed(path + ": folder " + folderShown() + ": " + std::strerror(reason));
    mName = current.substr(current.rfind('/') + 1);
    // "adir/" names the folder itself.
    if (mName.empty()) mName = ".";
    // With O_PATH and O_NOFOLLOW a link at the name is opened itself, so the identity shows
    // whether it is one.
    const int at = ::openat(mFolder, mName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0 && errno != ENOENT) return failed(path + ": " + std::strerror(errno));
    const tFileIdentity here = at >= 0 ? identityOfFd(at) : tFileIdentity();
    if (!here.link) {
      if (at >= 0) ::close(at);
      return true;
    }
    // The kernel follows the link or says why not (ENOENT: on to a name not
    // there yet), and the link it judged is the one read.
    char target[PATH_MAX];
    // An empty name reads the link that the O_PATH descriptor at is open on.
    const ssize_t n = ::readlinkat(at, "", target, sizeof target);
    const int followed = ::openat(mFolder, mName.c_str(), O_PATH | O_CLOEXEC);
    const int why = errno;
    if (followed >= 0) ::close(followed);
    // The name must still hold the link that was read and judged; otherwise it was swapped in
    // between.
    const bool same = nameHolds(mFolder, mName, at);
    ::close(at);
    if (followed < 0 && why != ENOENT) return failed(path + ": " + std::strerror(why));
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target) || !same)
      return failed(path + ": it changed as it was looked up");
    current.assign(target, static_cast<std::size_t>(n));
    // Example: mShown "chip.lnk" with target "data/chip.bin" shows "data/chip.bin"; mShown
    // "x/chip.lnk" shows "x/data/chip.bin".
    const bool fromHere = current[0] == '/' || mShown.find('/') == std::string::npos;
    mShown = fromHere ? current : folderShown() + "/" + current;
    // A relative target is then opened from the folder that holds the link.
    base = mFolder;
    mFolder = -1;
  }
  return failed(path + ": " + std::strerror(ELOOP));
}

bool cFilePlace::look(struct stat& st) const {
  return mFolder >= 0 && ::fstatat(mFolder, mName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool cFilePlace::holdsReached() const {
  struct stat st;
  // An empty name counts as holding the file reached only when nothing was reached either.
  if (!look(st)) return mReached < 0;
  return mReached >= 0 && sameFile(identityOf(st), identityOfFd(mReached));
}

int cFilePlace::open(int flags) const {
  // O_NOFOLLOW makes the open fail when a link has been put at the name.
  return ::openat(mFolder, mName.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

tFileIdentity cFilePlace::identity() const {
  struct stat st;
  if (look(st)) return identityOf(st);
  tFileIdentity place;
  // For a missing file, the folder's device and inode plus the name still identify the place.
  if (mFolder >= 0 && ::fstat(mFolder, &st) == 0) {
    place.folderDevice = st.st_dev;
    place.folderInode = st.st_ino;
    place.name = mName;
  }
  return place;
}
