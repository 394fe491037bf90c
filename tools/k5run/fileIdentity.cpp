/*
 * Builds identities from stat results and compares them: a file that exists by device and inode, a
 * missing one by its folder's device, inode and name; nameHolds checks a name against an open
 * descriptor.
 */
#include "fileIdentity.h"

#include <fcntl.h>

tFileIdentity identityOf(const struct stat& st) {
  return tFileIdentity{true, S_ISREG(st.st_mode), S_ISLNK(st.st_mode), st.st_dev, st.st_ino, 0, 0,
                       ""};
}

tFileIdentity identityOfFd(int fd) {
  struct stat st;
  // A failed fstat yields an identity with no name, which sameFile matches with nothing.
  return ::fstat(fd, &st) == 0 ? identityOf(st) : tFileIdentity();
}

bool sameFile(const tFileIdentity& a, const tFileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  return !a.exists && !b.exists && !a.name.empty() && a.folderDevice == b.folderDevice &&
         a.folderInode == b.folderInode && a.name == b.name;
}

bool nameHolds(int folderFd, const std::string& name, int fd) {
  struct stat st;
  return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(identityOfFd(fd), identityOf(st));
}
