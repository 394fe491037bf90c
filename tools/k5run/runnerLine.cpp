/*
 * Formats and writes the runner's own messages. shownText escapes control characters so that any
 * text stays on one line, and sayLine prefixes that text and writes it to standard error. refuse,
 * refusal and failedWith pair a message with an exit code or with false, for callers to return
 * directly.
 */
#include "runnerLine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileIo.h"

namespace {

// The first byte of a C1 control character in UTF-8 (U+0080-U+009F: C2 80-9F).
bool c1Lead(const std::string& text, std::size_t i) {
  // A second byte from 80 to 9F has 100 as its top three bits, which the 0xE0 mask tests; the i +
  // 1 bound leaves a lone trailing C2 as it is.
  return text[i] == '\xC2' && i + 1 < text.size() && (text[i + 1] & 0xE0) == 0x80;
}

}  // namespace

std::string shownText(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char u = static_cast<unsigned char>(c);
    // Both bytes of a C1 pair count as control, so each is escaped on its own: C2 85 becomes
    // \xC2\x85.
    const bool control = u < 0x20 || u == 0x7F || c1Lead(text, i) || (i > 0 && c1Lead(text, i - 1));
    if (!control) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    }
  }
  return shown;
}

bool writeRunnerText(int fd, const std::string& text) {
  return writeAll(fd, text.data(), text.size(), 1);
}

void sayLine(const std::string& text) {
  writeRunnerText(STDERR_FILENO, "k5run: " + shownText(text) + "\n");
}

int refuse(const std::string& text, int code) {
  sayLine(text);
  return code;
}

bool refusal(std::string& error, const std::string& text) {
  error = text;
  return false;
}

bool failedWith(std::string& error, const std::string& what) {
  // errno is read before strerror and the string building can change it, then restored so the
  // caller can still inspect it.
  const int reason = errno;
  error = what + ": " + std::strerror(reason);
  errno = reason;
  return false;
}
