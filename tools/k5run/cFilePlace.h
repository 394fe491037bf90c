#ifndef C_FILE_PLACE_H
#define C_FILE_PLACE_H

#include <sys/stat.h>

#include <string>

#include "fileIdentity.h"

// Where a path leads, found once: the folder that holds the file, open, and
// the file's name in it. The kernel follows the links on the way to the
// folder; a link as the last name is followed only where the kernel follows
// it (fs.protected_symlinks), and may lead to a name not there yet. Every
// later look goes through the folder's descriptor, so links changed during
// the run change nothing.
class cFilePlace {
public:
  cFilePlace() = default;
  ~cFilePlace();
  cFilePlace(const cFilePlace&) = delete;
  cFilePlace& operator=(const cFilePlace&) = delete;

  // False with the reason in error(), the path first ("missing/c.bin:
  // folder missing: No such file or directory").
  bool find(const std::string& path);
  bool found() const { return mFolder >= 0; }
  const std::string& error() const { return mError; }

  int folder() const { return mFolder; }
  const std::string& name() const { return mName; }
  // The path of the file found, links followed ("data/chip.bin" for a
  // chip.lnk that names it).
  const std::string& shown() const { return mShown; }
  std::string folderShown() const;
  // 0 when the folder could be opened for reading (its entries listed and
  // synced); otherwise why not, with only its names reachable.
  int folderError() const { return mFolderError; }

  // What is at the name now, a link there included; false when nothing is.
  bool look(struct stat& st) const;
  // The file at the name, never through a link there.
  int open(int flags) const;
  // The file at the name, or the place of one not there yet.
  tFileIdentity identity() const;
  // The file the kernel found at the path, also where no folder holds it
  // by a name of its own (/dev/stdout when that is a pipe).
  const tFileIdentity& reached() const { return mReached; }

private:
  bool failed(const std::string& why);
  bool followLink(int link, bool first, std::string& next);
  void close();

  int mFolder = -1;
  int mFolderError = 0;
  std::string mPath;
  std::string mName;
  std::string mShown;
  std::string mError;
  tFileIdentity mReached;
};

#endif
