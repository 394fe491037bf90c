#include "tRunFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

tRunFiles::~tRunFiles() {
  if (image >= 0) ::close(image);
}

void tRunFiles::find(const tRunOptions& options) {
  if (options.onChip()) chip.find(options.chipPath);
  if (!options.withImage()) return;
  // A FIFO opens without its writer; the reads wait in waitUntilReady.
  image = ::open(options.file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  imageError = image < 0 ? errno : 0;
}
