/*
 * tRunFiles::find locates the chip file and opens the image. It then refuses when standard output
 * or standard error is one of those files, since the run's text would land in them.
 */
#include "tRunFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "fileIdentity.h"

tRunFiles::~tRunFiles() {
  if (image >= 0) ::close(image);
}

bool tRunFiles::find(const tRunOptions& options, std::string& error) {
  if (options.onChip()) chip.find(options.chipPath);
  if (options.withImage()) {
    // A FIFO opens without its writer; the reads wait in waitUntilReady.
    image = ::open(options.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // errno is kept so that the open's failure can be reported later, when the run reaches the
    // image.
    imageError = image < 0 ? errno : 0;
  }
  for (const int fd : {STDERR_FILENO, STDOUT_FILENO}) {
    const tFileIdentity written = identityOfFd(fd);
    if (!written.regular) continue;
    if (options.onChip() && sameFile(written, chip.identity())) {
      error = "standard output is the chip file " + options.chipPath;
    } else if (image >= 0 && sameFile(written, identityOfFd(image))) {
      error = "standard output is the image " + options.file;
    } else {
      continue;
    }
    // Standard error is checked first; when it is one of the files the error is cleared, because
    // writing the line there would put it into that file.
    if (fd == STDERR_FILENO) error.clear();
    return false;
  }
  return true;
}
