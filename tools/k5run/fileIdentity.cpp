#include "fileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "fileIo.h"

namespace {

tFileIdentity identityFrom(int result, const struct stat& st) {
  return result != 0 ? tFileIdentity()
                     : tFileIdentity{true, S_ISREG(st.st_mode), st.st_dev, st.st_ino, 0, 0, ""};
}

}  // namespace

tFileIdentity identityOf(const std::string& path) {
  struct stat st;
  tFileIdentity identity = identityFrom(::stat(path.c_str(), &st), st);
  const std::string target = resolvedPath(path);
  if (::stat(folderOf(target).c_str(), &st) == 0) {
    identity.folderDevice = st.st_dev;
    identity.folderInode = st.st_ino;
    identity.name = baseNameOf(target);
  }
  return identity;
}

tFileIdentity identityOfFd(int fd) {
  struct stat st;
  return identityFrom(::fstat(fd, &st), st);
}

bool sameFile(const tFileIdentity& a, const tFileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return !a.exists && !b.exists && !a.name.empty() && a.folderDevice == b.folderDevice &&
         a.folderInode == b.folderInode && a.name == b.name;
}

bool nameHolds(int folderFd, const std::string& name, int fd) {
  struct stat st;
  return sameFile(identityOfFd(fd),
                  identityFrom(::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW), st));
}
