#ifndef C_CHIP_LOCK_H
#define C_CHIP_LOCK_H

#include <string>
#include <vector>

class cFilePlace;

// Keeps one run's hands on a chip file: an advisory lock (flock) on the file
// at the chip's place, held while the run lives. The save lands at that
// place whatever the links say by then, and the lock moves to the new file;
// a run that got the old file finds it replaced and tries the new one. A
// chip with no file yet gets a placeholder to lock, an erased chip placed
// only where nothing is and taken away unless the run saved over it.
class cChipLock {
public:
  explicit cChipLock(const cFilePlace& place) : mPlace(place) {}
  ~cChipLock();
  cChipLock(const cChipLock&) = delete;
  cChipLock& operator=(const cChipLock&) = delete;

  // Locks the chip file at the place (path names it in error), a missing
  // one created from placeholder when that is not empty. kExitOk when held
  // or when there is nothing to hold (no file); otherwise the exit code
  // (runnerLine.h) of the reason in error.
  int lock(const std::vector<unsigned char>& placeholder, const std::string& path,
           std::string& error);

  // True while the file locked is the placeholder: the chip is new.
  bool placeholder() const { return mPlaceholder; }
  // The file at the place, open and locked; -1 when none is.
  int fd() const { return mFd; }

  // Puts bytes where the locked file is and locks the new file; false with
  // the reason, nothing saved, when the file there is no longer the one locked.
  bool save(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error);

private:
  void release();

  const cFilePlace& mPlace;
  int mFd = -1;
  bool mPlaceholder = false;  // the file at the place is the placeholder
};

#endif
