/*
 * Turns a descriptor, or a name taken from a folder descriptor, into absolute path text in a fixed
 * tPath, without allocating. atPath takes its base from fdPath or getcwd unless the name is
 * absolute, joins the base's components and then the name's through appendComponents, and gives
 * "/" when nothing is left. It then runs resolveDescriptor, which rewrites a path starting
 * "/proc/self/fd/N" into the target of that descriptor plus the rest. fdPath and resolveDescriptor
 * both read that target with readFdLink.
 */
#include "callPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "rawText.h"

namespace {

// Joins each component of text but "." and empty ones to out, after a slash.
std::size_t appendComponents(char* out, std::size_t at, const char* text) {
  // Example "a//./b": "a" is appended as "/a", the empty component between the slashes and "." are
  // skipped, and "b" is appended as "/b", giving "/a/b".
  while (*text != '\0') {
    const char* end = std::strchr(text, '/');
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - text) : std::strlen(text);
    if (length != 0 && !(length == 1 && text[0] == '.')) {
      at = appendText(out, PATH_MAX, at, "/", 1);
      at = appendText(out, PATH_MAX, at, text, length);
    }
    text += length;
    if (*text == '/') ++text;
  }
  return at;
}

bool readFdLink(int fd, char* out) {
  char link[40];
  appendNumber(link, sizeof link, appendText(link, sizeof link, 0, "/proc/self/fd/"), fd);
  // readlink writes no terminator, so one byte is kept free for the one set at out[n].
  const ssize_t n = ::readlink(link, out, PATH_MAX - 1);
  if (n < 0) return false;
  out[n] = '\0';
  return true;
}

// "/proc/self/fd/N" and what follows are the file or folder N is open on.
void resolveDescriptor(tPath& path) {
  const char prefix[] = "/proc/self/fd/";
  const std::size_t length = sizeof prefix - 1;
  if (std::strncmp(path.text, prefix, length) != 0) return;
  int fd = 0;
  const char* end = path.text + length;
  // The cap stops the digits before fd could overflow an int; for "/proc/self/fd/12/x", fd is 12
  // and end points at "/x".
  for (; *end >= '0' && *end <= '9' && fd < 100000000; ++end) fd = 10 * fd + (*end - '0');
  tPath target;
  // No digits, digits followed by anything but a slash ("/proc/self/fd/3a"), or an unreadable link
  // all leave path as it was.
  if (end == path.text + length || (*end != '\0' && *end != '/') || !readFdLink(fd, target.text)) {
    return;
  }
  appendText(target.text, PATH_MAX, std::strlen(target.text), end);
  path = target;
}

}  // namespace

void fdPath(int fd, tPath& path) {
  if (readFdLink(fd, path.text)) return;
  appendNumber(path.text, PATH_MAX, appendText(path.text, PATH_MAX, 0, "fd:"), fd);
}

void atPath(int dirfd, const char* name, tPath& path) {
  tPath base;
  base.text[0] = '\0';
  if (name[0] != '/') {
    if (dirfd != AT_FDCWD) {
      fdPath(dirfd, base);
    } else if (::getcwd(base.text, sizeof base.text) == nullptr) {
      // This is joined like a folder name, so the result starts "/cwd:?".
      appendText(base.text, PATH_MAX, 0, "cwd:?");
    }
  }
  path.text[0] = '\0';
  std::size_t at = appendComponents(path.text, 0, base.text);
  at = appendComponents(path.text, at, name);
  // Nothing was appended, as for a name of "/" or "/./".
  if (at == 0) appendText(path.text, PATH_MAX, 0, "/");
  resolveDescriptor(path);
}
