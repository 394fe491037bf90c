#ifndef FILE_IO_H
#define FILE_IO_H

#include <cstddef>
#include <string>
#include <vector>

// Files of the runner: images in, read-outs and chip files out. Every error
// is one line naming the path. What waits (a FIFO, a pipe, a terminal) waits
// in waitUntilReady (stopSignals.h): an open or a read gives up on the first
// stop signal. A regular file never waits.

// Writes all bytes to fd; false with errno set. A write begun goes to its
// end unless `givesUpAt` stop signals give up a wait (errno EINTR); what was
// written is counted once. A descriptor the run could not open anew without
// waiting (a socket) takes what it takes at once, then waits.
bool writeAll(int fd, const void* data, std::size_t size, int givesUpAt = 2);

// The whole file, read to its end whatever it is (a regular file, a FIFO,
// a pipe, a device) but a folder; more than maxBytes is refused. False with
// the reason in error.
bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes,
                   std::string& error);

// The file a write to path lands on: symbolic links followed, relative ones
// from the link's folder, to a path that is no link (and may not exist).
// Unchanged when the links go round in circles. Another user's link in a
// sticky folder that others may write is not followed, as the kernel's is
// not: the result is that link, or "" with the reason in *refusal.
std::string resolvedPath(const std::string& path, std::string* refusal = nullptr);

// The folder part of a path ("." for none) and the name in it.
std::string folderOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// How a new file takes its place, checked right before it does.
struct tPlacement {
  int heldFd = -1;            // the name must still be this file (the chip the run holds)
  int avoidedFd = -1;         // the name must not be this file (the chip, for OUT)
  bool keepExisting = false;  // only where nothing is: false with errno EEXIST otherwise
  int* lockedFd = nullptr;    // the new file, locked (flock), stays open here
};

// Writes a temporary file beside `name` in the folder open in folderFd and
// renames it over that file, so that it holds its old content or all of the
// new: its mode set and its content synced first, the folder synced after,
// so that what a run reported saved stays saved. It keeps the old file's
// permission bits but set-ID and sticky, and its owner and group as far as
// the process may set them. False with the reason (path names the file);
// nothing is left beside it then.
bool writeFileIn(int folderFd, const std::string& name, const std::string& path,
                 const std::vector<unsigned char>& bytes, std::string& error,
                 const tPlacement& how);

// True when OUT means standard output: "-", or the file standard output is.
bool isStandardOutput(const std::string& path);

// Writes OUT: standard output, a FIFO or device written as it is, or a
// regular file through writeFileIn where OUT resolves to (a link stays a
// link), never over the file open in chipFd.
bool writeOutput(const std::string& path, const std::vector<unsigned char>& bytes,
                 std::string& error, int chipFd = -1);

// True when OUT can be written: standard output; a FIFO or device open for
// writing; or a regular file that can be replaced (replaceable) and has one
// name only.
bool outputIsWritable(const std::string& path, std::string& error);

// True when writeFileIn can put a new file where path resolves to,
// as cp would write it: a folder that is there and takes a new file and
// lets one be renamed over another (not append-only or immutable), and no
// file there, or a regular file the user may write that is not append-only
// or immutable, nor a mount point, nor kept by a sticky folder. Its number
// of names is not looked at (singleName).
bool replaceable(const std::string& path, std::string& error);

// True when the regular file open in fd has one name only: a new file would
// take the place of one name of several, and the others keep the old content.
bool singleName(int fd, const std::string& path, std::string& error);

// True when the folder that would hold the file path resolves to is there.
bool folderExists(const std::string& path, std::string& error);

#endif
