#ifndef T_RUN_FILES_H
#define T_RUN_FILES_H

#include "cFilePlace.h"
#include "tRunOptions.h"

// The chip and the image of a run, each found once as soon as the command
// line is read, so that standard output and error are checked against them
// before any line is written: the chip's place, and the image open. What
// went wrong is told when the run comes to it.
struct tRunFiles {
  tRunFiles() = default;
  ~tRunFiles();
  tRunFiles(const tRunFiles&) = delete;
  tRunFiles& operator=(const tRunFiles&) = delete;

  void find(const tRunOptions& options);

  cFilePlace chip;
  int image = -1;
  int imageError = 0;  // why the image could not be opened
};

#endif
