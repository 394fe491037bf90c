#ifndef FILE_IDENTITY_H
#define FILE_IDENTITY_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// Which file a descriptor or a place is, so that two names, or a name and a
// standard stream, are known to be one file however they are spelt: the
// device and inode of a file that is there; for a name not there yet, the
// folder's device and inode (a bind mount of it is no other place) and the
// name.
struct tFileIdentity {
  bool exists = false;
  bool regular = false;
  bool link = false;
  dev_t device = 0;
  ino_t inode = 0;
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string name;  // "" when the folder is not there
};

tFileIdentity identityOf(const struct stat& st);
tFileIdentity identityOfFd(int fd);

// True when both are one file, or one place for a file not there yet.
bool sameFile(const tFileIdentity& a, const tFileIdentity& b);

// True while `name` in the folder open in folderFd is the file open in fd
// (a link there is no file).
bool nameHolds(int folderFd, const std::string& name, int fd);

#endif
