#ifndef C_FILE_PLACE_H
#define C_FILE_PLACE_H

#include <sys/stat.h>

#include <string>

#include "fileIdentity.h"

// Where a path leads, found once: its folder, open, and the name in it. The
// kernel follows the links on the way to the folder, and a link as the last
// name only where it would follow it itself (fs.protected_symlinks); such a
// link may lead to a name not there yet. Every later look goes through the
// folder's descriptor, so links changed during the run change nothing.
class cFilePlace {
public:
  cFilePlace() = default;
  ~cFilePlace();
  cFilePlace(const cFilePlace&) = delete;
  cFilePlace& operator=(const cFilePlace&) = delete;

  // False with the reason in error(), the path first.
  bool find(const std::string& path);
  bool found() const { return mFolder >= 0; }
  const std::string& error() const { return mError; }
  int folder() const { return mFolder; }
  const std::string& name() const { return mName; }
  // The path the links led to: "data/chip.bin" for a chip.lnk that names it;
  // the path the folder has now where it has moved since.
  std::string shown() const;
  std::string folderShown() const;
  // Why the folder could not be opened for reading, which a save needs; 0: it was.
  int folderError() const { return mFolderError; }

  // What is at the name now, a link included; false when nothing is.
  bool look(struct stat& st) const;
  // The file at the name, never through a link there.
  int open(int flags) const;
  // The file at the name, or the place of one not there yet.
  tFileIdentity identity() const;
  // The file the kernel reached through the path, open (O_PATH), also one
  // no folder holds by a name (/dev/stdout when that is a pipe); -1 when
  // nothing was there.
  int reached() const { return mReached; }
  // True when the name holds the file reached, or neither is there.
  bool holdsReached() const;

private:
  bool failed(const std::string& why);

  int mFolder = -1;
  int mFolderError = 0;
  std::string mName;
  std::string mShown;
  std::string mError;
  int mReached = -1;
};

#endif
