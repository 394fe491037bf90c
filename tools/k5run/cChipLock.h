#ifndef C_CHIP_LOCK_H
#define C_CHIP_LOCK_H

#include <string>
#include <vector>

// Keeps one run's hands on a chip file: an advisory lock (flock) on the file
// a chip path resolves to, held while the run lives, and its folder open: the
// save lands there whatever the links say by then, and the lock moves to the
// new file; a run that got the old file finds it replaced and tries the new
// one. A chip with no file yet gets a placeholder to lock, an erased chip
// placed only where nothing is and taken away unless the run saved over it.
class cChipLock {
public:
  cChipLock() = default;
  ~cChipLock();
  cChipLock(const cChipLock&) = delete;
  cChipLock& operator=(const cChipLock&) = delete;

  // Locks the chip file at path, a missing one created from placeholder when
  // that is not empty. kExitOk when held or when there is nothing to hold (no
  // regular file); otherwise the exit code (runnerLine.h) of the reason in error.
  int lock(const std::string& path, const std::vector<unsigned char>& placeholder,
           std::string& error);

  // True while the file locked is the placeholder: the chip is new.
  bool placeholder() const { return mPlaceholder; }
  // The file locked, open; -1 when none is.
  int fd() const { return mFd; }

  // Puts bytes where the locked file is (path names it in error), and locks
  // the new file; false with the reason, nothing saved, when the file there
  // is no longer the one locked.
  bool save(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error);

private:
  void release();

  int mFd = -1;
  int mFolder = -1;
  std::string mName;
  bool mPlaceholder = false;  // the file at mName is the placeholder
};

#endif
