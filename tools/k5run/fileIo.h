#ifndef FILE_IO_H
#define FILE_IO_H

#include <cstddef>
#include <string>
#include <vector>

class cFilePlace;

// Files of the runner: images in, read-outs and chip files out. Every error
// is one line naming the path. What waits (a FIFO, a pipe, a terminal) waits
// in waitUntilReady (stopSignals.h): an open or a read gives up on the first
// stop signal. A regular file never waits.

// Writes all bytes to fd; false with errno set. A write begun goes to its
// end unless `givesUpAt` stop signals give up a wait; what was written is
// counted once. A descriptor the run shares with others (a socket, a pipe it
// could not open anew) takes what it takes at once, then waits. errno is
// EINTR where a stop signal gave the write up, also where the reader went
// away or the terminal hung up after one came (a Ctrl-C on a pipeline).
bool writeAll(int fd, const void* data, std::size_t size, int givesUpAt = 2);

// The whole of the file open in fd, read to its end whatever it is (a
// regular file, a FIFO, a pipe, a device) but a folder; more than maxBytes
// is refused. False with the reason.
bool readWhole(int fd, std::size_t maxBytes, std::vector<unsigned char>& bytes,
               std::string& reason);

// "/proc/self/fd/N", through which the file open in fd opens anew.
std::string descriptorPath(int fd);
// The file open in fd (O_PATH too) opened anew with flags, so that it never
// waits (O_NONBLOCK).
int reopened(int fd, int flags);
// The same, a FIFO without a reader yet tried again until one comes or the
// first stop signal.
int openWithoutWaiting(int file, int flags);

// A new file with `bytes` takes the place: written beside it under a
// temporary name, its mode set, synced, renamed in, and the folder synced,
// so that the place holds the old file or all of the new and what a run
// reported saved stays saved. placeNew puts it only where nothing is;
// replaceHeld only over the file open in `held`, while the name still holds
// it, keeping that file's permission bits but set-ID and sticky, and its
// owner and group as far as the process may set them. With lockedFd the new
// file is locked (flock) and stays open there. False with the reason (path
// names the file), nothing left beside it; or with error empty where the
// name no longer holds what it must: errno EEXIST (something is there),
// ENOENT (nothing is) or ESTALE (another file is).
bool placeNew(const cFilePlace& place, const std::vector<unsigned char>& bytes,
              const std::string& path, std::string& error, int* lockedFd = nullptr);
bool replaceHeld(const cFilePlace& place, int held, const std::vector<unsigned char>& bytes,
                 const std::string& path, std::string& error, int* lockedFd = nullptr);

// True when a new file can take the place, as cp would write it: no file
// there, or a regular file the user may write that is not append-only or
// immutable, nor a mount point, nor kept by a sticky folder; in a folder the
// user may open, that takes a new file and lets one be renamed over another.
// Its number of names is not looked at (singleName).
bool mayPlace(const cFilePlace& place, const std::string& path, std::string& error);

// True when the regular file open in fd has one name only: a new file would
// take the place of one name of several, and the others keep the old content.
bool singleName(int fd, const std::string& path, std::string& error);

// Closes standard output, so that an error the file system kept for the
// close (NFS) is seen; /dev/null takes its number. False with errno set.
bool closeStandardOutput();

#endif
