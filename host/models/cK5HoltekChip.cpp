/*
 * Simulates a Holtek microcontroller in slot 0 of the simulated programmer. MCU writes to the line
 * set and clear registers become edges on L1 and L2. These edges drive a mode machine that goes
 * from entry through the acknowledge into serial instructions or nibble read mode, and reads of
 * the data-in and comparator registers are patched with what the chip presents. Before each event,
 * refreshPower works power out again from the simulator's supplies and outputs, and any change
 * between powered and unpowered drops all protocol state. Serial bytes are collected by byteIn,
 * dispatched by execute and executeControl, and may start a busy period that the next line edge
 * checks. The contents can be loaded from and saved to a little-endian image file, and detected
 * breaches are appended to a list of violation texts.
 */
#include "cK5HoltekChip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Out-of-class definitions for the in-class initialised constants; before C++17 they are needed
// whenever one of them is odr-used, for example by binding it to a reference.
const unsigned int cK5HoltekChip::kMaxWords;
const std::uint8_t cK5HoltekChip::kAcknowledge;
const unsigned int cK5HoltekChip::kPageCommitCycles;
const unsigned int cK5HoltekChip::kEraseCycles;
const unsigned int cK5HoltekChip::kInfoWriteCycles;
const unsigned int cK5HoltekChip::kLockWriteCycles;
const unsigned int cK5HoltekChip::kVccMinMv;
const unsigned int cK5HoltekChip::kVccMaxMv;
const unsigned int cK5HoltekChip::kMeasuredVccMinMv;
const unsigned int cK5HoltekChip::kMeasuredVccMaxMv;
const unsigned int cK5HoltekChip::kVppMinMv;
const unsigned int cK5HoltekChip::kVppMaxMv;

namespace {

// kDataOut is only read through sim.mcuRegister and never intercepted; the other four are the
// offsets compared in onMcuWrite and onMcuRead.
const unsigned int kLineSet = 0x42;
const unsigned int kLineClear = 0x44;
const unsigned int kComparators = 0x60;
const unsigned int kDataIn = 0x84;
const unsigned int kDataOut = 0x86;

// Line numbers are bit positions in both the written value and mLines. Bit 0 of a written value is
// the bus direction, not a line, so kLineBits (0x0E) masks it out of the line update.
const unsigned int kL1 = 1;
const unsigned int kL2 = 2;
const unsigned int kL3 = 3;
const unsigned int kLineBits = 1u << kL1 | 1u << kL2 | 1u << kL3;
// The chip owns these bits of the comparator register: onMcuRead clears both and sets them from
// its own state, and leaves the other bits as the register file holds them.
const unsigned short kSdiBit = 1u << 3;
const unsigned short kVccComparatorBit = 1u << 9;

const std::uint8_t kDefaultSignatureId = 0x01;
// headerFault demands these six bytes at image offsets 17-22, and signature() puts them before the
// id.
const std::array<std::uint8_t, 6> kSignaturePrefix = {{0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0x00}};
// Nibbles in latch order. strobe compares all four at once, only after the fourth arrives, so a
// wrong early nibble is not noticed until then.
const std::array<std::uint8_t, 4> kEntryNibbles = {{5, 6, 9, 10}};

// Serial instructions: the first byte, and after kOpControl the second.
// Byte opcodes with kOpHighByte set name the odd (high) byte of a word.
const std::uint8_t kOpReadSignature = 0x30;
const std::uint8_t kOpReadLockBits = 0x58;
const std::uint8_t kOpReadDataByte = 0x20;
const std::uint8_t kOpLoadDataByte = 0x40;
const std::uint8_t kOpWriteDataPage = 0x4C;
const std::uint8_t kOpControl = 0xAC;
// Opcodes with this bit take the odd byte. checkByteOpcode compares it with bit 0 of the address:
// for example, 0x28 with address 0x0101 passes, while 0x20 with it is a violation.
const std::uint8_t kOpHighByte = 0x08;
const std::uint8_t kCtlReadInfoHigh = 0x20;
const std::uint8_t kCtlReadInfoLow = 0x30;
const std::uint8_t kCtlWriteInfoHigh = 0x00;
const std::uint8_t kCtlWriteInfoLow = 0x10;
const std::uint8_t kCtlWriteLockBits = 0xE0;
const std::uint8_t kCtlWriteCycleTime = 0x5D;
const std::uint8_t kCtlChipErase = 0x80;

const std::uint32_t kImageMagic = 0x434B5448;  // "HTKC" in file order
const std::uint32_t kImageVersion = 1;
// Four u32 fields take 16 bytes, the lock byte sits at 16 and seven signature bytes at 17-23, so
// the words start at byte 24.
const std::size_t kImageHeader = 24;

// Zero-padded upper-case hex with a 0x prefix and at least `digits` digits: hex(0xA) gives 0x0A,
// and hex(0x1F, 4) gives 0x001F.
std::string hex(unsigned int value, int digits = 2) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Joins bytes with single spaces, as in 0xAC 0x80, for violation texts about instructions.
std::string bytesText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + hex(b);
  return text;
}

// Little-endian u32 at offset `at`; the caller must make sure four bytes exist there.
std::uint32_t get32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
         std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
}

// Appends value least significant byte first, the inverse of get32.
void put32(std::vector<std::uint8_t>& data, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string imageError(const std::string& path, const std::string& reason) {
  return "chip image " + path + ": " + reason;
}

// Why the first bytes of a file are no chip image's header; "" when they are one.
std::string headerFault(const std::vector<std::uint8_t>& head) {
  // The magic is checked before the length, so a short file of another kind is called not a chip
  // image rather than truncated. A file under four bytes can only be reported as truncated.
  if (head.size() >= 4 && get32(head, 0) != kImageMagic) return "not a chip image (wrong magic)";
  if (head.size() < kImageHeader) {
    return "truncated: " + std::to_string(head.size()) + " bytes, the header takes " +
           std::to_string(kImageHeader);
  }
  const std::uint32_t version = get32(head, 4);
  const std::uint32_t count = get32(head, 8);
  if (version != kImageVersion) return "unsupported version " + std::to_string(version);
  // A zero count is refused, in line with setMemoryWords rejecting an empty memory.
  if (count == 0 || count > cK5HoltekChip::kMaxWords) {
    return "word count " + std::to_string(count) + " outside 1.." +
           std::to_string(cK5HoltekChip::kMaxWords);
  }
  // Bytes 17-22 hold the fixed signature prefix; byte 23, the id, may be anything.
  if (!std::equal(kSignaturePrefix.begin(), kSignaturePrefix.end(), head.begin() + 17)) {
    return "signature does not begin 7F 7F 7F 7F 1F 00";
  }
  return "";
}

// Up to `size` more bytes of the file open in fd, fewer only at its end.
bool readMore(int fd, std::size_t size, std::vector<std::uint8_t>& data, std::string& reason) {
  // Reads in chunks of up to 4096 bytes and retries an interrupted read. A zero-byte read marks
  // end of file and leaves `data` shorter than asked, which the caller detects by size.
  std::uint8_t buffer[4096];
  while (size > 0) {
    const ssize_t n = ::read(fd, buffer, size < sizeof buffer ? size : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The chip image in the file open in fd, read and checked: "" with its bytes
// in data, or why it is none. The header comes first, so that a file whose
// size it does not give is refused unread, however large.
std::string readImage(int fd, std::vector<std::uint8_t>& data) {
  struct stat info;
  std::string reason;
  // fstat comes first so that a FIFO, device or directory is refused before any read that could
  // block or never end.
  if (::fstat(fd, &info) != 0) return std::string("cannot read: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (!readMore(fd, kImageHeader, data, reason)) return reason;
  reason = headerFault(data);
  if (!reason.empty()) return reason;
  // For example, a count of 3 words gives 24 + 6 = 30 bytes.
  const std::size_t expected = kImageHeader + 2u * get32(data, 8);
  // The size the file has, then the bytes it gives, which a writer may have cut short meanwhile.
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  // A file whose stat size differs is refused without reading past the header. When the sizes
  // match, the rest is read and `size` becomes the bytes actually obtained, so a file shortened
  // after fstat is reported as truncated instead of partly loaded.
  if (size == expected && !readMore(fd, expected - kImageHeader, data, reason)) return reason;
  if (size == expected) size = data.size();
  if (size == expected) return "";
  return std::string(size < expected ? "truncated: " : "trailing data: ") + std::to_string(size) +
         " bytes where " + std::to_string(expected) + " belong";
}

// Loops over short writes and EINTR. A zero-byte write sets errno to EIO so that save has a reason
// to report.
bool writeAll(int fd, const std::vector<std::uint8_t>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Starts erased, with all words, the info data and the lock byte all ones. mPowerStale is set so
// that the first event works power out from the simulator.
cK5HoltekChip::cK5HoltekChip()
    : mWords(kMaxWords, 0xFFFF),
      mInfo(0xFFFFFFFFu),
      mLock(0xFF),
      mSignatureId(kDefaultSignatureId),
      mAck(kAcknowledge),
      mSensedMv(0),
      mLowMv(kVccMinMv),
      mHighMv(kVccMaxMv),
      mInserted(true),
      mPowerSeen(0),
      mPowerStale(true),
      mMode(mdOff),
      mVppFault(false),
      mWriteDir(false),
      mLines(0),
      mDataIn(0) {
  // Initialises the protocol structures, the page buffer and the data nibble, which the
  // initialiser list leaves out.
  dropProtocolState();
}

std::array<std::uint8_t, 7> cK5HoltekChip::signature() const {
  std::array<std::uint8_t, 7> sig;
  for (std::size_t i = 0; i < kSignaturePrefix.size(); ++i) sig[i] = kSignaturePrefix[i];
  sig[6] = mSignatureId;
  return sig;
}

// Growing fills the new words with 0xFFFF; shrinking discards the top words.
bool cK5HoltekChip::setMemoryWords(unsigned int words) {
  if (words == 0 || words > kMaxWords) return false;
  mWords.resize(words, 0xFFFF);
  return true;
}

bool cK5HoltekChip::setWords(unsigned int first, const std::vector<std::uint16_t>& values) {
  // Checked as two comparisons so that first + size cannot overflow. A `first` equal to the size
  // with no values is accepted and writes nothing.
  if (first > mWords.size() || values.size() > mWords.size() - first) return false;
  std::copy(values.begin(), values.end(), mWords.begin() + first);
  return true;
}

bool cK5HoltekChip::setPowerWindow(unsigned int lowMv, unsigned int highMv) {
  if (lowMv > highMv) return false;
  mLowMv = lowMv;
  mHighMv = highMv;
  // Power is worked out again at the next event, not here.
  mPowerStale = true;
  return true;
}

void cK5HoltekChip::setInserted(bool inserted) {
  mInserted = inserted;
  mPowerStale = true;
  // Removal clears the mode and the VPP fault at once. Since mPowerStale is set in both cases, a
  // reinserted chip powers up only at its next event.
  if (!inserted) {
    mMode = mdOff;
    mVppFault = false;
    dropProtocolState();
  }
}

void cK5HoltekChip::violation(const std::string& text) { mViolations.push_back(text); }

// Searches all collected texts linearly. Only an identical text is suppressed, so texts that embed
// different levels are each recorded.
void cK5HoltekChip::violationOnce(const std::string& text) {
  if (std::find(mViolations.begin(), mViolations.end(), text) == mViolations.end()) {
    violation(text);
  }
}

// ---------------------------------------------------------------- power

void cK5HoltekChip::updatePower(cK5SimProgrammer& sim) {
  // The counter is recorded first, so refreshPower skips further updates until it or a setting
  // changes again.
  mPowerSeen = sim.powerChanges();
  mPowerStale = false;
  const tK5CpdSlotState& outputs = sim.cpd(0);
  const unsigned int vcc = sim.supplyLevel(PS_VCP1);
  // Power needs the VCP1 output on and its level inside the window, inclusive: with window
  // 2200-5500, 5500 mV powers the chip and 5501 mV does not.
  const bool powered =
      mInserted && !outputs.outputDisabled[k5OutVcp1] && vcc >= mLowMv && vcc <= mHighMv;
  // Only a change between powered and unpowered resets the protocol. Powering up starts in mdEntry
  // and losing power goes to mdOff; staying powered keeps the current mode, even mdLocked.
  if (powered != (mMode != mdOff)) {
    dropProtocolState();
    mMode = powered ? mdEntry : mdOff;
  }
  const unsigned int vpp = sim.supplyLevel(PS_VCP2);
  const bool vppOn = !outputs.outputDisabled[k5OutVcp2] && vpp > 0;
  if (mInserted && vppOn && vpp > kVppMaxMv) {
    violationOnce("VPP " + std::to_string(vpp) + " mV is above the chip's maximum " +
                  std::to_string(kVppMaxMv) + " mV");
  }
  // The fault is tracked as a level and reported only when mVppFault rises, so a lasting fault is
  // not reported on every event.
  const bool vppFault = mInserted && vppOn && !powered;
  if (vppFault && !mVppFault) {
    const bool vccOn = !outputs.outputDisabled[k5OutVcp1] && vcc > 0;
    // With Vcc off, each rise is recorded even if its text repeats; with Vcc on but outside the
    // window, repeats at the same level are dropped.
    if (!vccOn) {
      violation("VPP on while Vcc is off (VCP1 " + std::to_string(vcc) + " mV, output " +
                (outputs.outputDisabled[k5OutVcp1] ? "off" : "on") + ")");
    } else {
      // A module that retries at the same level is the same fault.
      violationOnce("VPP on while Vcc " + std::to_string(vcc) +
                    " mV is outside the operating range " + std::to_string(mLowMv) + "-" +
                    std::to_string(mHighMv) + " mV");
    }
  }
  mVppFault = vppFault;
}

// The chip takes its programming mode with VPP applied; it enters all the
// same, as the acknowledge only tells the entry sequence.
void cK5HoltekChip::checkVppAtEntry(cK5SimProgrammer& sim) {
  // Called once the fourth entry nibble is latched. The range is inclusive: 13000 mV passes and
  // 13001 mV is reported.
  const bool on = !sim.cpd(0).outputDisabled[k5OutVcp2];
  const unsigned int vpp = sim.supplyLevel(PS_VCP2);
  if (on && vpp >= kVppMinMv && vpp <= kVppMaxMv) return;
  violationOnce("entry with VPP " + std::to_string(vpp) + " mV" + (on ? "" : " (output off)") +
                ", outside the chip's range " + std::to_string(kVppMinMv) + "-" +
                std::to_string(kVppMaxMv) + " mV");
}

// Resets the entry, serial, read-mode and busy state and the page buffer, so a page commit after a
// power cycle writes nothing loaded before it.
void cK5HoltekChip::dropProtocolState() {
  mEntry = tEntry();
  mSerial = tSerial();
  mRead = tReadMode();
  mBusy = tBusy();
  mPageLoaded.fill(false);
  mPageData.fill(0xFF);
  mDataIn = 0;
}

void cK5HoltekChip::onSupply(cK5SimProgrammer& sim, ePSChannel, unsigned int) { refreshPower(sim); }

void cK5HoltekChip::onSuppliesOff(cK5SimProgrammer& sim) { refreshPower(sim); }

// Every supply or output event just works power out again; outputs of other slots are ignored
// because the chip sits in slot 0.
void cK5HoltekChip::onOutput(cK5SimProgrammer& sim, unsigned int slot, eK5Output, bool) {
  if (slot == 0) refreshPower(sim);
}

// ---------------------------------------------------------------- registers

bool cK5HoltekChip::onMcuRead(cK5SimProgrammer& sim, unsigned int offset, unsigned short& value) {
  // Only the data-in and comparator registers are intercepted, and only with a chip inserted;
  // returning false leaves the register file's value untouched.
  if (!mInserted || (offset != kDataIn && offset != kComparators)) return false;
  refreshPower(sim);
  // `value` holds the register file's.
  if (offset == kDataIn) {
    // Bits 4-15 stay as the register file has them; bits 0-3 carry the chip's nibble when powered
    // and 0 otherwise.
    value = static_cast<unsigned short>((value & 0xFFF0u) | (powered() ? mDataIn : 0u));
  } else {
    value = static_cast<unsigned short>(value & ~(kSdiBit | kVccComparatorBit));
    // The comparison is strict, so a sensed supply equal to VCOMP leaves bit 9 clear, and it does
    // not depend on power.
    if (mSensedMv > sim.supplyLevel(PS_VCOMP)) value |= kVccComparatorBit;
    // SDI is driven only in serial mode; during entry or in read mode it reads 0.
    if (mMode == mdSerial && mSerial.sdi) value |= kSdiBit;
  }
  return true;
}

void cK5HoltekChip::onMcuWrite(cK5SimProgrammer& sim, unsigned int offset, unsigned short value) {
  // Writes to other offsets are ignored; the data-out register is read lazily in strobe.
  if (offset == kLineSet || offset == kLineClear) lineWrite(sim, value, offset == kLineSet);
}

void cK5HoltekChip::lineWrite(cK5SimProgrammer& sim, unsigned short bits, bool high) {
  refreshPower(sim);
  // Bit 0 of the set register selects write direction and bit 0 of the clear register selects
  // read. The direction takes effect before the edges below are handled.
  if (bits & 1u) mWriteDir = high;
  const unsigned int written = bits & kLineBits;
  const unsigned int lines = high ? mLines | written : mLines & ~written;
  const unsigned int edges = lines ^ mLines;
  mLines = lines;
  // Levels and direction are tracked even while unpowered, but edges then do nothing.
  if (edges == 0 || !powered()) return;
  // Any edge ends a pending busy period and reports it if it comes too early.
  checkBusy(sim);
  // L1 is handled before L2, so one write that drops both strobes first and clocks second.
  if ((edges & 1u << kL1) && !high) strobe(sim);
  if (edges & 1u << kL2) {
    if (!high) {
      clockFall(sim);
    } else if (mMode == mdReadMode) {
      // Back to serial mode with an empty shifter.
      mMode = mdSerial;
      mSerial = tSerial();
    }
  }
}

void cK5HoltekChip::endBusy(cK5SimProgrammer& sim) {
  mBusy.active = false;
  // Elapsed cycles since the instruction's last bit: a page commit at cycle 1000 and an edge at
  // cycle 20000 give 19000 < 32200, which is a violation. The busy state ends either way.
  const std::uint64_t elapsed = sim.nowCycles() - mBusy.since;
  if (elapsed >= mBusy.cycles) return;
  violation("line edge " + std::to_string(elapsed) + " cycles after " + mBusy.what + " (busy for " +
            std::to_string(mBusy.cycles) + ")");
}

void cK5HoltekChip::startBusy(cK5SimProgrammer& sim, unsigned int cycles, const char* what) {
  mBusy.active = true;
  mBusy.since = sim.nowCycles();
  mBusy.cycles = cycles;
  mBusy.what = what;
}

// ---------------------------------------------------------------- nibble bus

void cK5HoltekChip::strobe(cK5SimProgrammer& sim) {
  // The bus is looked at only where the chip takes a nibble from it.
  const auto bus = [&sim] { return sim.mcuRegister(kDataOut) & 0xFu; };
  switch (mMode) {
    case mdEntry:
      // Entry nibbles need write direction and L2 high; other strobes are ignored without a
      // violation.
      if (!mWriteDir || !line(kL2)) return;
      mEntry.nibbles[mEntry.count++] = static_cast<std::uint8_t>(bus());
      if (mEntry.count == mEntry.nibbles.size()) {
        checkVppAtEntry(sim);
        // A wrong sequence is still answered, with 0, and then leads to mdLocked.
        mEntry.matched = mEntry.nibbles == kEntryNibbles;
        mEntry.ack = mEntry.matched ? mAck : 0;
        mMode = mdAcknowledge;
      }
      return;
    case mdAcknowledge:
      if (mWriteDir) return;
      // The acknowledge goes out least significant bit first, one bit per read-direction strobe;
      // write-direction strobes are ignored here.
      mDataIn = (mEntry.ack >> mEntry.ackBits) & 1u;
      if (++mEntry.ackBits == 8) {
        // After eight bits, a matched entry goes to serial mode with an empty shifter; otherwise
        // the chip stays locked until its power is cycled.
        mMode = mEntry.matched ? mdSerial : mdLocked;
        mSerial = tSerial();
      }
      return;
    case mdSerial:
      // This strobe both enters read mode and supplies the first address nibble.
      if (mWriteDir && !line(kL2)) {
        enterReadMode();
        readModeStrobe(bus());
      }
      return;
    case mdReadMode:
      // In read direction the bus is not sampled; readModeStrobe does not use the nibble then.
      readModeStrobe(mWriteDir ? bus() : 0u);
      return;
    case mdOff:
    case mdLocked:
      return;
  }
}

void cK5HoltekChip::enterReadMode() {
  // Partly shifted instruction bytes are discarded, with a violation that names them.
  if (!mSerial.bytes.empty())
    violation("instruction " + bytesText(mSerial.bytes) + " cut short by read mode");
  mSerial = tSerial();
  mRead = tReadMode();
  mMode = mdReadMode;
}

void cK5HoltekChip::readModeStrobe(unsigned int busNibble) {
  if (mWriteDir) {
    // A fifth write-direction nibble starts a new address, which also resets the word nibble index
    // and the beyond-memory report.
    if (mRead.addressNibbles == 4) mRead = tReadMode();
    // Nibbles go in lowest first: nibbles 1, 2, 3, 0 give address 0x0321.
    mRead.address |= busNibble << (4 * mRead.addressNibbles);
    ++mRead.addressNibbles;
    return;
  }
  // Data strobed before all four address nibbles is reported and changes neither mDataIn nor the
  // address.
  if (mRead.addressNibbles < 4) {
    earlyReadModeData();
    return;
  }
  if (mRead.address < mWords.size()) {
    mDataIn = (mWords[mRead.address] >> (4 * mRead.nibble)) & 0xFu;
  } else {
    readModeBeyondMemory();
  }
  // The address advances after four nibbles, so consecutive reads stream through memory. Past the
  // end each nibble reads 0, and only the first such read is reported until a new address is
  // given.
  if (++mRead.nibble == 4) {
    mRead.nibble = 0;
    ++mRead.address;
  }
}

void cK5HoltekChip::earlyReadModeData() {
  violation("read-mode data strobed after " + std::to_string(mRead.addressNibbles) +
            " address nibbles");
}

void cK5HoltekChip::readModeBeyondMemory() {
  mDataIn = 0;
  if (mRead.beyondReported) return;
  violation("read-mode word address " + hex(mRead.address, 4) + " beyond memory of " +
            std::to_string(mWords.size()) + " words");
  mRead.beyondReported = true;
}

// ---------------------------------------------------------------- serial

void cK5HoltekChip::clockFall(cK5SimProgrammer& sim) {
  // SCK falls outside serial mode are ignored, including in read mode.
  if (mMode != mdSerial) return;
  tSerial& s = mSerial;
  // While an answer is shifted out, the instruction shifter pauses. For an 8-bit answer, bit 7 is
  // on SDI at once, falls one to seven put bits 6 to 0 there, and the eighth fall clears SDI and
  // ends the answer.
  if (s.answerBits > 0) {
    --s.answerBits;
    s.sdi = s.answerBits > 0 && ((s.answer >> (s.answerBits - 1)) & 1u);
    return;
  }
  // SDO is sampled most significant bit first into an 8-bit shifter.
  s.shift = static_cast<std::uint8_t>(s.shift << 1 | (line(kL3) ? 1u : 0u));
  if (++s.bits == 8) {
    s.bits = 0;
    byteIn(sim, s.shift);
  }
}

namespace {

// Bytes of the instruction that starts so; 0 when no instruction does.
std::size_t instructionLength(const std::vector<std::uint8_t>& b) {
  // b is never empty here, because byteIn pushes before calling. A control byte alone asks for a
  // second byte, and that second byte then fixes the length or marks the instruction unknown.
  switch (b[0]) {
    case kOpReadSignature:
    case kOpReadLockBits:
    case kOpReadDataByte:
    case kOpReadDataByte | kOpHighByte:
      return 3;
    case kOpLoadDataByte:
    case kOpLoadDataByte | kOpHighByte:
    case kOpWriteDataPage:
      return 4;
    case kOpControl:
      if (b.size() < 2) return 2;
      switch (b[1]) {
        case kCtlReadInfoHigh:
        case kCtlReadInfoLow:
          return 2;
        case kCtlWriteInfoHigh:
        case kCtlWriteInfoLow:
        case kCtlWriteLockBits:
        case kCtlWriteCycleTime:
        case kCtlChipErase:
          return 4;
      }
      return 0;
  }
  return 0;
}

}  // namespace

void cK5HoltekChip::byteIn(cK5SimProgrammer& sim, std::uint8_t byte) {
  std::vector<std::uint8_t>& b = mSerial.bytes;
  b.push_back(byte);
  const std::size_t length = instructionLength(b);
  // Collects bytes until the known length is reached; an unknown first or control byte fails at
  // once.
  if (length != 0 && b.size() < length) return;
  // An unknown or rejected instruction is reported with all its bytes and dropped, so the next
  // byte starts a new instruction.
  if (length == 0 || !execute(sim)) violation("unknown instruction " + bytesText(b));
  b.clear();
}

bool cK5HoltekChip::execute(cK5SimProgrammer& sim) {
  const std::vector<std::uint8_t>& b = mSerial.bytes;
  switch (b[0]) {
    case kOpReadSignature:
      // Operand bytes are checked exactly. A signature index above 6 is refused, which keeps
      // signature()[b[2]] in range.
      if (b[1] != 0 || b[2] > 6) return false;
      answer(signature()[b[2]], 8);
      return true;
    case kOpReadLockBits:
      if (b[1] != 0 || b[2] != 0) return false;
      answer(mLock, 8);
      return true;
    case kOpReadDataByte:
    case kOpReadDataByte | kOpHighByte: {
      // A byte address, two bytes per word. An odd/even mismatch is reported, but the read still
      // happens.
      const unsigned int address = unsigned(b[1]) << 8 | b[2];
      checkByteOpcode(b[0], address);
      answer(readByte(address), 8);
      return true;
    }
    case kOpLoadDataByte:
    case kOpLoadDataByte | kOpHighByte:
      // Load takes only the low address byte; the page comes from the later commit. Loading the
      // same offset twice keeps the later value.
      if (b[1] != 0) return false;
      checkByteOpcode(b[0], b[2]);
      if (mPageLoaded[b[2]]) violation("byte " + hex(b[2]) + " loaded twice before a page commit");
      mPageLoaded[b[2]] = true;
      mPageData[b[2]] = b[3];
      return true;
    case kOpWriteDataPage:
      if (b[2] != 0 || b[3] != 0) return false;
      // The page is written before the busy period starts; the busy time only constrains the next
      // line edge.
      commitPage(b[1]);
      startBusy(sim, kPageCommitCycles, "a page commit");
      return true;
  }
  return executeControl(sim);
}

// kOpControl: instructionLength let only the known second bytes through.
bool cK5HoltekChip::executeControl(cK5SimProgrammer& sim) {
  const std::vector<std::uint8_t>& b = mSerial.bytes;
  switch (b[1]) {
    case kCtlReadInfoHigh:
      answer(mInfo >> 16, 16);
      return true;
    case kCtlReadInfoLow:
      answer(mInfo & 0xFFFFu, 16);
      return true;
    case kCtlWriteInfoHigh:
      // Programming ANDs bits in, with the untouched half masked by ones: mInfo 0xFFFFFFFF with
      // bytes 0x12 0x34 gives 0x1234FFFF.
      mInfo &= std::uint32_t(b[2]) << 24 | std::uint32_t(b[3]) << 16 | 0xFFFFu;
      startBusy(sim, kInfoWriteCycles, "an info-data write");
      return true;
    case kCtlWriteInfoLow:
      mInfo &= 0xFFFF0000u | std::uint32_t(b[2]) << 8 | b[3];
      startBusy(sim, kInfoWriteCycles, "an info-data write");
      return true;
    case kCtlWriteLockBits:
      if (b[2] != 0) return false;
      // Lock bits can only be cleared: 0xFF, then 0xF0, then 0x0F leaves 0x00.
      mLock &= b[3];
      startBusy(sim, kLockWriteCycles, "a lock-bit write");
      return true;
    case kCtlWriteCycleTime:
      // Accepted with any fourth byte, but only when the third is 0; it has no effect.
      return b[2] == 0;
    case kCtlChipErase:
      if (b[2] != 0 || b[3] != 0) return false;
      erase();
      startBusy(sim, kEraseCycles, "a chip erase");
      return true;
  }
  return false;
}

void cK5HoltekChip::answer(std::uint32_t value, unsigned int bits) {
  mSerial.answer = value;
  mSerial.answerBits = bits;
  // The most significant bit goes onto SDI immediately. answerBits counts the bit already on SDI.
  mSerial.sdi = (value >> (bits - 1)) & 1u;
}

// Bit 3 of a byte opcode names the high byte, which must be the odd address.
void cK5HoltekChip::checkByteOpcode(std::uint8_t opcode, unsigned int address) {
  const bool highOpcode = (opcode & kOpHighByte) != 0;
  const bool odd = (address & 1u) != 0;
  if (highOpcode != odd)
    violation(hex(opcode) + " with the " + (odd ? "odd" : "even") + " address " + hex(address, 4));
}

bool cK5HoltekChip::byteInMemory(unsigned int address) {
  // The word index is address >> 1: byte address 0x0201 is the high byte of word 0x100.
  if ((address >> 1) < mWords.size()) return true;
  violation("byte address " + hex(address, 4) + " beyond memory of " +
            std::to_string(mWords.size()) + " words");
  return false;
}

std::uint8_t cK5HoltekChip::readByte(unsigned int address) {
  if (!byteInMemory(address)) return 0;
  // Odd addresses give the high byte: for word 0x1234, byte 1 gives 0x12.
  return static_cast<std::uint8_t>(mWords[address >> 1] >> (8 * (address & 1u)));
}

void cK5HoltekChip::commitPage(std::uint8_t page) {
  // Only offsets loaded since the last commit are written, and each is cleared after use. The page
  // supplies the high address byte: page 0x01 with offset 0x03 is byte 0x0103, the high byte of
  // word 0x81.
  for (unsigned int low = 0; low < mPageLoaded.size(); ++low) {
    if (!mPageLoaded[low]) continue;
    mPageLoaded[low] = false;
    const unsigned int address = unsigned(page) << 8 | low;
    if (!byteInMemory(address)) continue;
    const unsigned int shift = 8 * (address & 1u);
    // A cell only goes from 1 to 0.
    const std::uint16_t keep = static_cast<std::uint16_t>(~(0xFFu << shift));
    // keep has ones everywhere except in the target byte, so the AND leaves the other byte alone
    // and clears the target bits that are 0 in the data: word 0xFFFF with high byte 0x12 gives
    // 0x12FF.
    mWords[address >> 1] &= static_cast<std::uint16_t>(keep | unsigned(mPageData[low]) << shift);
  }
}

// An erase keeps the memory size and the signature id.
void cK5HoltekChip::erase() {
  std::fill(mWords.begin(), mWords.end(), 0xFFFF);
  mInfo = 0xFFFFFFFFu;
  mLock = 0xFF;
}

// ---------------------------------------------------------------- image file

bool cK5HoltekChip::load(const std::string& path, std::string& error) {
  // Non-blocking, so that a FIFO does not wait for a writer before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = imageError(path, std::string("cannot open: ") + std::strerror(errno));
    return false;
  }
  // The descriptor is closed whatever the outcome.
  const bool loaded = load(fd, path, error);
  ::close(fd);
  return loaded;
}

bool cK5HoltekChip::load(int fd, const std::string& path, std::string& error) {
  std::vector<std::uint8_t> data;
  // The chip is changed only after the whole file has been read and checked.
  const std::string fault = readImage(fd, data);
  if (!fault.empty()) {
    error = imageError(path, fault);
    return false;
  }
  const std::uint32_t count = get32(data, 8);
  // The memory takes the image's word count; every word is overwritten next, so the fill value of
  // resize does not matter.
  mWords.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kImageHeader + 2 * i;
    // Words are stored low byte first.
    mWords[i] = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
  }
  mInfo = get32(data, 12);
  mLock = data[16];
  // Byte 23 is the id; bytes 17-22 were already checked against the fixed prefix.
  mSignatureId = data[23];
  return true;
}

std::vector<std::uint8_t> cK5HoltekChip::image() const {
  std::vector<std::uint8_t> data;
  // The layout matches what load reads: a 24-byte header, then two bytes per word, low byte first.
  data.reserve(kImageHeader + 2 * mWords.size());
  put32(data, kImageMagic);
  put32(data, kImageVersion);
  put32(data, static_cast<std::uint32_t>(mWords.size()));
  put32(data, mInfo);
  data.push_back(mLock);
  // The seven signature bytes fill offsets 17-23, including the prefix that headerFault checks.
  const std::array<std::uint8_t, 7> sig = signature();
  data.insert(data.end(), sig.begin(), sig.end());
  for (std::uint16_t w : mWords) {
    data.push_back(static_cast<std::uint8_t>(w));
    data.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return data;
}

bool cK5HoltekChip::save(const std::string& path, std::string& error) const {
  const std::vector<std::uint8_t> data = image();
  const std::string temp = path + ".tmp";
  // A leftover temporary file is truncated; the umask reduces mode 0666.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = imageError(path, "cannot create " + temp + ": " + std::strerror(errno));
    return false;
  }
  // fsync comes before rename, so the new contents reach the disk before they replace the old
  // file. errno is saved because close may overwrite it.
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  int saved = errno;
  // A close failure only counts when writing had succeeded, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  // On either failure the temporary file is removed, and the file at path stays as it was.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = imageError(path, std::string("cannot replace it: ") + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (!ok) {
    error = imageError(path, "cannot write " + temp + ": " + std::strerror(saved));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}
