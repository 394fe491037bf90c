#ifndef C_OUT_FILE_H
#define C_OUT_FILE_H

#include <sys/stat.h>

#include <string>
#include <vector>

#include "cFilePlace.h"
#include "fileIdentity.h"

// OUT of read: found once and checked before the run, written after it.
// Standard output ("-", or the file it is) and a FIFO or a device take the
// bytes as they come; a regular file gets a new file in its place.
class cOutFile {
public:
  cOutFile() = default;
  ~cOutFile();
  cOutFile(const cOutFile&) = delete;
  cOutFile& operator=(const cOutFile&) = delete;

  // False with the refusal. OUT is never the chip (its place).
  bool check(const std::string& path, const tFileIdentity& chip, std::string& error);
  bool toStandardOutput() const { return mStandardOutput; }
  // What the summary calls it: "standard output" for "-", the file the
  // links led to for a file.
  std::string shown() const;

  // Only where it was checked: a file there now that is not the one
  // checked (or something where nothing was) is not written over.
  bool write(const std::vector<unsigned char>& bytes, std::string& error);

private:
  bool checkStream(const struct stat& st, std::string& error) const;
  bool writeStream(const std::vector<unsigned char>& bytes, std::string& error) const;
  bool refusedPlace(std::string& error) const;

  std::string mPath;
  cFilePlace mPlace;
  int mHeld = -1;  // the file at the place when checked; -1: none was there
  bool mStandardOutput = false;
  bool mStream = false;  // a FIFO or a device
};

#endif
