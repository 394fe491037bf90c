#ifndef CALL_PATHS_H
#define CALL_PATHS_H

#include <limits.h>

// The absolute paths a call works on, worked out without allocating: the
// call may come from inside the allocator itself.
struct tPath {
  char text[PATH_MAX];
};

// The file fd is open on, as /proc/self/fd tells it; "fd:N" when it cannot.
void fdPath(int fd, tPath& path);

// name taken from the folder dirfd is open on (AT_FDCWD: the working
// folder), "." components and repeated slashes dropped; "" is that folder
// (or file, for AT_EMPTY_PATH) itself. A path through /proc/self/fd/N (a
// descriptor opened anew) is the file N is open on.
void atPath(int dirfd, const char* name, tPath& path);

#endif
