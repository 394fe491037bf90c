#ifndef C_OUT_FILE_H
#define C_OUT_FILE_H

#include <string>
#include <vector>

#include "cFilePlace.h"

// OUT of read: found once and checked before the run, written after it.
// Standard output ("-", or the file it is) and the FIFO or device checked
// take the bytes as they come; a regular file is replaced by a new one, only
// while its name still holds the file checked, or placed where nothing was.
class cOutFile {
public:
  // False with the refusal; `chip` is the chip's place, which OUT may not be.
  bool check(const std::string& path, const tFileIdentity& chip, std::string& error);
  bool toStandardOutput() const { return mStandardOutput; }
  // As the summary names it: "standard output" for "-", else the file the links led to.
  std::string shown() const;
  bool write(const std::vector<unsigned char>& bytes, std::string& error);

private:
  bool writeStream(const std::vector<unsigned char>& bytes, std::string& error) const;

  std::string mPath;
  cFilePlace mPlace;  // its file when checked: reached()
  bool mStandardOutput = false;
  bool mStream = false;  // a FIFO or a device
};

#endif
