/*
 * Sets up what the simulated programmer's socket holds: a chip read from an image file or made
 * erased, the socket's contacts, or the touch probe. Each successful load or new chip records the
 * chip's words, info data and lock bits, so chipChanged can later tell whether the run altered the
 * chip. plugChip and plugContacts wire every socket pin before handing the contacts, and for
 * plugChip also the chip, to the programmer instance; plugProbe hands it the probe. confirmedPins
 * reads the probe's log after the signal test.
 */
#include "cSimSocket.h"

#include <sys/stat.h>

#include "defaultJob.h"

// mChip is declared before mLoadedWords, so it is built first and its words can seed the snapshot.
cSimSocket::cSimSocket()
    : mChipFileExisted(false), mLoadedWords(mChip.words()), mLoadedInfo(0), mLoadedLock(0) {}

bool cSimSocket::loadChip(int fd, const std::string& path, std::uint32_t words,
                          std::string& error) {
  // A negative fd means there is no file, so `words` sizes an erased chip; an existing file's size
  // comes from load instead.
  if (fd < 0) return newChip(words, error);
  mChipFileExisted = true;
  struct stat st;
  // Only a regular file that fstat reports as empty is refused here; a FIFO, or a failed fstat,
  // goes on to load.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    error =
        "chip file " + path + " is empty, no chip image: remove it to start with an erased chip";
    return false;
  }
  if (!mChip.load(fd, path, error)) return false;
  // The snapshot is taken only after a successful load, so a failure leaves the earlier one in
  // place.
  keepLoaded();
  return true;
}

bool cSimSocket::newChip(std::uint32_t words, std::string& error) {
  mChipFileExisted = false;
  if (!mChip.setMemoryWords(words)) {
    error = "chip of " + std::to_string(words) + " words: outside 1.." +
            std::to_string(cK5HoltekChip::kMaxWords);
    return false;
  }
  keepLoaded();
  return true;
}

void cSimSocket::keepLoaded() {
  mLoadedWords = mChip.words();
  mLoadedInfo = mChip.infoData();
  mLoadedLock = mChip.lockBits();
}

void cSimSocket::wireContacts(bool inserted) {
  for (const tSocketPin& pin : holtekSocketPins())
    mContacts.connect(pin.slot, pin.line, pin.devicePin);
  mContacts.setInserted(inserted);
  cK5SimProgrammer::instance().plug(mContacts);
}

void cSimSocket::plugChip(bool inserted, unsigned int sensedMv) {
  wireContacts(inserted);
  // The chip learns the same inserted state as the contacts, so an empty socket also has the chip
  // taken out.
  mChip.setInserted(inserted);
  mChip.setSensedSupply(sensedMv);
  cK5SimProgrammer::instance().plug(mChip);
}

void cSimSocket::plugContacts(bool inserted) { wireContacts(inserted); }

void cSimSocket::plugProbe() { cK5SimProgrammer::instance().plug(mProbe); }

bool cSimSocket::chipChanged() const {
  return mChip.words() != mLoadedWords || mChip.infoData() != mLoadedInfo ||
         mChip.lockBits() != mLoadedLock;
}

// A pin counts when one unbroken run of low readings of its own bank lasted
// as long as the test needs to take it.
unsigned int cSimSocket::confirmedPins() const {
  std::vector<bool> confirmed(cK5TouchProbe::kLastPin + 1, false);
  for (const cK5TouchProbe::tReadRun& run : mProbe.readLog()) {
    // Pins past the table, high readings and runs shorter than kTouchRun are all skipped.
    if (run.pin >= confirmed.size() || !run.low || run.count < cK5TouchProbe::kTouchRun) continue;
    // The run must have read the register of the pin's own bank; a low read of another bank does
    // not confirm it.
    if (run.offset == cK5TouchProbe::bankRegister(cK5TouchProbe::bankOf(run.pin))) {
      confirmed[run.pin] = true;
    }
  }
  unsigned int count = 0;
  // A pin confirmed by several runs still counts once, because each pin has a single flag.
  for (bool c : confirmed) count += c ? 1 : 0;
  return count;
}
