#ifndef T_RUN_FILES_H
#define T_RUN_FILES_H

#include "cFilePlace.h"
#include "tRunOptions.h"

// The chip and the image of a run, each found once as soon as the command
// line is read: the chip's place, and the image open. What went wrong is
// told when the run comes to it.
struct tRunFiles {
  tRunFiles() = default;
  ~tRunFiles();
  tRunFiles(const tRunFiles&) = delete;
  tRunFiles& operator=(const tRunFiles&) = delete;

  // Finds them; false when standard output or error is one of them, with
  // the line, or with "" for standard error, where the line would land.
  bool find(const tRunOptions& options, std::string& error);

  cFilePlace chip;
  int image = -1;
  int imageError = 0;  // why the image could not be opened
};

#endif
