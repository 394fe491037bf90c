/*
 * Tests a simulated Holtek programming target, cK5HoltekChip, plugged into a simulated programmer
 * bench. The HoltekChip fixture drives programmer lines through mcu_write16 register writes and
 * bus-cycle waits. The chip model reacts to those edges and to the supply and output-enable
 * changes of a cKorvo5Device, answers through read registers, and reports protocol faults as
 * violation texts. The helpers build on each other: high, low and wait make line edges;
 * strobeNibble and entry form the parallel entry handshake; enterReadMode and readWord read words;
 * sendBit, send, receive and ask carry serial instructions. A second fixture, HoltekChipImage,
 * works in a fresh temporary folder and checks how the chip saves and loads its image file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Korvo5.h"
#include "cK5HoltekChip.h"
#include "cK5SimProgrammer.h"
#include "tBench.h"

namespace {

using Sim = cK5SimProgrammer;
using Chip = cK5HoltekChip;
using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Every register helper below adds a fixed offset to this base token, so all line and data traffic
// goes through the simulator's register map.
const unsigned int kBase = Sim::kRegBaseToken;
const unsigned short kBusWrite = 1;  // bit 0: bus direction
// L1 clocks each entry nibble, each acknowledge bit and each read-mode nibble.
const unsigned short kL1 = 1u << 1;
const unsigned short kL2 = 1u << 2;  // also SCK
const unsigned short kL3 = 1u << 3;  // also SDO

// Drives the chip through the stand-in's registers, supplies and output
// flags, with the line sequences of the programming protocol.
// Tests that provoke violations assert and clear them: the bench checks that
// none is left.
class HoltekChip : public tBenchTest {
protected:
  // Members are built in declaration order, device before chip, so the body's plug(chip) sees both
  // ready.
  HoltekChip() : device(new cKorvo5Device()) { plug(chip); }
  // The NOE flags enable an output when false, as the tests show with setNOEVCP1(!c.outputOn).
  cK5AbstractCPDCtrl* outputs() { return device->pdioCtrl(0)->cpdCtrl(); }
  void setSupply(ePSChannel channel, unsigned int mV) {
    device->psCtrl()->setSupplyVoltage(channel, mV);
  }

  // high sets only the masked lines through offset 0x42 and low clears them through 0x44; entry
  // relies on this when it raises L1, L3 and L2 one at a time without disturbing the others.
  static void high(unsigned short lines) { mcu_write16(kBase + 0x42, lines); }
  static void low(unsigned short lines) { mcu_write16(kBase + 0x44, lines); }
  // Bus cycles are the unit in which the chip measures busy times and the spacing of edges.
  static void wait(unsigned int cycles) { mcu_wait_bus_cycles(cycles, Sim::kFpgaMappingToken); }
  static unsigned short dataIn() { return mcu_read16(kBase + 0x84); }
  // The chip drives its serial answer on bit 3 (0x0008) of the input register at offset 0x60.
  static bool sdi() { return (mcu_read16(kBase + 0x60) & 0x0008u) != 0; }

  // Vcc, then VPP.
  void suppliesOn() {
    // 5000 mV lies inside the default 2200-5500 mV power window and 12000 mV inside the chip's
    // 5000-13000 mV VPP range. Vcc is enabled 5 cycles before VPP, so VPP is never on over an
    // unpowered Vcc, which would count as a violation.
    setSupply(PS_VCP1, 5000);
    setSupply(PS_VCP2, 12000);
    outputs()->setNOEVCP1(false);
    wait(5);
    outputs()->setNOEVCP2(false);
  }

  // The value goes out on the data register at offset 0x86 and settles for 125 cycles; then a
  // 200-cycle low pulse on L1 clocks it in.
  static void strobeNibble(unsigned short value) {
    mcu_write16(kBase + 0x86, value);
    wait(125);
    low(kL1);
    wait(200);
    high(kL1);
  }

  // The entry sequence; gives the acknowledge bits as read, least significant first.
  static std::vector<unsigned int> entry(const std::array<unsigned short, 4>& nibbles = {
                                             {5, 6, 9, 10}}) {
    // Starts with L1, L3 and L2 high. Dropping L3 and turning the bus to write opens the nibble
    // phase. The default nibbles 5, 6, 9, 10 are the sequence the chip acknowledges with 0xBC; the
    // other orders tried in WrongEntryAcknowledgesZeroAndLeavesTheChipDeaf give 0 and lock the
    // chip.
    high(kL1);
    high(kL3);
    high(kL2);
    wait(125);
    low(kL3);
    high(kBusWrite);
    for (unsigned short n : nibbles) strobeNibble(n);
    // The bus goes back to reading before the acknowledge bits are sampled from dataIn.
    low(kBusWrite);
    high(kL3);
    wait(125);
    low(kL2);
    wait(125);
    std::vector<unsigned int> bits;
    // Each of the 8 L1 pulses brings out one acknowledge bit on bit 0 of dataIn, least significant
    // first.
    for (int i = 0; i < 8; ++i) {
      low(kL1);
      wait(200);
      bits.push_back(dataIn() & 1u);
      high(kL1);
      wait(125);
    }
    low(kL3);
    wait(125);
    high(kL2);
    wait(125);
    return bits;
  }
  // Bit i of the list becomes bit i of the byte. For example {0,0,1,1,1,1,0,1} gives 4+8+16+32+128
  // = 188 = 0xBC.
  static unsigned int byteOf(const std::vector<unsigned int>& bits) {
    unsigned int byte = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) byte |= bits[i] << i;
    return byte;
  }

  // Supplies on and the entry; true when the chip acknowledged with 0xBC.
  bool powerOn() {
    suppliesOn();
    return byteOf(entry()) == 0xBC;
  }

  // Reverses suppliesOn: the lines return first, then VPP goes off, and Vcc stays on for another
  // 50000 cycles so VPP is never left over a dead Vcc.
  void powerOff() {
    low(kL3);
    wait(125);
    high(kL2);
    wait(250);
    low(kL2);
    wait(125);
    low(kL1);
    outputs()->setNOEVCP2(true);
    wait(50000);
    outputs()->setNOEVCP1(true);
  }

  // With L3 and L2 low and the bus writing, the address goes out as four nibbles, least
  // significant first; 0x1230 sends 0, 3, 2, 1. Raising L3 at the end puts the chip in mdReadMode,
  // as ReadModeGivesWordsFromTheAddressOn checks.
  static void enterReadMode(unsigned int address) {
    low(kL3);
    wait(125);
    low(kL2);
    wait(125);
    high(kBusWrite);
    // Unmasked, as the programmer sends them: the chip takes bits 0-3.
    for (unsigned int k = 0; k < 4; ++k)
      strobeNibble(static_cast<unsigned short>(address >> (4 * k)));
    low(kBusWrite);
    wait(125);
    high(kL3);
  }
  // Four quick L1 pulses each bring out the low 4 bits of dataIn as nibble k, least significant
  // first, so nibbles 4, 3, 2, 1 give 0x1234. The next call reads the following word.
  static std::uint16_t readWord() {
    unsigned int word = 0;
    for (unsigned int k = 0; k < 4; ++k) {
      low(kL1);
      word |= (dataIn() & 0xFu) << (4 * k);
      high(kL1);
    }
    return static_cast<std::uint16_t>(word);
  }
  // Raising L2 returns the chip from read mode to mdSerial.
  static void leaveReadMode() {
    high(kL2);
    wait(125);
  }

  // One serial clock on L2: 2 cycles of setup, 5 high, then 2 after the falling edge.
  // EdgeInsideABusyTimeIsAViolation subtracts those trailing 2 cycles from its wait.
  static void pulseSck() {
    wait(2);
    high(kL2);
    wait(5);
    low(kL2);
    wait(2);
  }
  // L3 carries the data bit and is set before the clock, so the level is settled when L2 rises.
  static void sendBit(bool one) {
    if (one) {
      high(kL3);
    } else {
      low(kL3);
    }
    pulseSck();
  }
  // Each byte goes out most significant bit first, with no gap between bytes.
  static void send(const Bytes& bytes) {
    for (std::uint8_t b : bytes)
      for (unsigned int mask = 0x80; mask != 0; mask >>= 1) sendBit((b & mask) != 0);
  }
  // sdi is sampled before each clock because the chip puts out the next answer bit after a falling
  // edge. The first sample therefore already holds bit 7, as AnswerBitsFollowTheClock shows.
  static std::uint8_t receive() {
    unsigned int byte = 0;
    for (unsigned int mask = 0x80; mask != 0; mask >>= 1) {
      if (sdi()) byte |= mask;
      pulseSck();
    }
    return static_cast<std::uint8_t>(byte);
  }
  // An instruction and its one-byte answer.
  static std::uint8_t ask(const Bytes& bytes) {
    // Used for the three-byte instructions that answer one byte (0x30 signature, 0x58 lock bits,
    // 0x20/0x28 byte reads). Four-byte writes without an answer go through send alone.
    send(bytes);
    wait(15);
    return receive();
  }
  // The four info-data bytes as the chip answers them, b3 first.
  static Bytes readInfo() {
    // Two instructions, 0xAC 0x20 and then 0xAC 0x30, each answer two bytes. With info data
    // 0x12345678 the result is 12 34 56 78.
    Bytes bytes;
    for (std::uint8_t half : {0x20, 0x30}) {
      send({0xAC, half});
      wait(15);
      bytes.push_back(receive());
      bytes.push_back(receive());
    }
    return bytes;
  }

  // Clearing after copying means each call returns only the violations since the previous call,
  // and the bench's final check finds none left.
  Texts takeViolations() {
    Texts v = chip.violations();
    chip.clearViolations();
    return v;
  }

  // Owned here; outputs() and setSupply reach its controls through it.
  std::unique_ptr<cKorvo5Device> device;
  Chip chip;
};

// ---------------------------------------------------------------- power

TEST_F(HoltekChip, PoweredOnlyWithVcc1OnInsideTheWindow) {
  // The cases step Vcc across both window edges, showing that 2200 and 5500 mV are inside the
  // window and 2199 and 5501 mV are outside it.
  struct Case {
    const char* what;
    unsigned int vcc;
    bool outputOn;
    bool powered;
  };
  const Case cases[] = {
      {"below the window", 2199, true, false}, {"window bottom", 2200, true, true},
      {"window top", 5500, true, true},        {"above the window", 5501, true, false},
      {"output off", 5000, false, false},
  };
  // Preset to 7 so that reading 0 below shows an inserted chip drives the data nibble even when
  // unpowered. An empty socket leaves such a preset visible, as EmptySocketAnswersNothing shows.
  sim().setMcuRegister(0x84, 0x0007);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setSupply(PS_VCP1, c.vcc);
    outputs()->setNOEVCP1(!c.outputOn);
    EXPECT_EQ(chip.powered(), c.powered);
    EXPECT_EQ(chip.mode(), c.powered ? Chip::mdEntry : Chip::mdOff);
    // Unpowered, the data-in nibble reads 0; powered it is the chip's (0 before any entry).
    EXPECT_EQ(dataIn(), 0x0000);
  }

  // A bottom above the top is refused. After a 3000-3600 mV window is accepted, 3300 mV is powered
  // and 5000 mV no longer is.
  EXPECT_FALSE(chip.setPowerWindow(3601, 3600));
  ASSERT_TRUE(chip.setPowerWindow(3000, 3600));
  outputs()->setNOEVCP1(false);
  setSupply(PS_VCP1, 3300);
  EXPECT_TRUE(chip.powered());
  setSupply(PS_VCP1, 5000);
  EXPECT_FALSE(chip.powered());
}

TEST_F(HoltekChip, VppWithoutVccIsAViolation) {
  struct Case {
    const char* what;
    unsigned int vcc;
    bool vccOn;
    bool inserted;
    Texts violations;
  };
  // The texts give the Vcc level and window of each fault. An empty socket reports nothing even
  // with VPP over a Vcc that is off.
  const Case cases[] = {
      {"Vcc output off", 5000, false, true, {"VPP on while Vcc is off (VCP1 5000 mV, output off)"}},
      {"Vcc below the window",
       1800,
       true,
       true,
       {"VPP on while Vcc 1800 mV is outside the operating range 2200-5500 mV"}},
      {"Vcc above the window",
       6000,
       true,
       true,
       {"VPP on while Vcc 6000 mV is outside the operating range 2200-5500 mV"}},
      {"Vcc first", 5000, true, true, {}},
      {"empty socket", 0, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chip.setInserted(c.inserted);
    setSupply(PS_VCP1, c.vcc);
    setSupply(PS_VCP2, 12000);
    outputs()->setNOEVCP1(!c.vccOn);
    // VPP is enabled while Vcc is still off or out of range, which raises the fault; the later
    // change to 11000 mV must not add a second text.
    outputs()->setNOEVCP2(false);
    // A lasting fault is one violation.
    setSupply(PS_VCP2, 11000);
    EXPECT_EQ(takeViolations(), c.violations);
    // Both outputs go off at the end, so each case starts with VPP off.
    outputs()->setNOEVCP2(true);
    outputs()->setNOEVCP1(true);
  }
}

// A module that powers up again at the same wrong level is told once; a
// different level is a fault of its own.
TEST_F(HoltekChip, VppOverAVccOutsideTheRangeIsToldOnce) {
  // The repeated 6000 mV power-up adds no text, but 6500 mV does, which gives the two expected
  // entries.
  for (unsigned int vcc : {6000u, 6000u, 6500u}) {
    setSupply(PS_VCP1, vcc);
    setSupply(PS_VCP2, 12000);
    outputs()->setNOEVCP1(false);
    wait(5);
    outputs()->setNOEVCP2(false);
    EXPECT_FALSE(chip.powered());
    outputs()->setNOEVCP2(true);
    outputs()->setNOEVCP1(true);
  }
  EXPECT_EQ(takeViolations(),
            (Texts{"VPP on while Vcc 6000 mV is outside the operating range 2200-5500 mV",
                   "VPP on while Vcc 6500 mV is outside the operating range 2200-5500 mV"}));
}

// The chip stands VPP up to its maximum, powered or not; above it each level
// is one violation.
TEST_F(HoltekChip, VppAboveTheMaximumIsAViolation) {
  setSupply(PS_VCP1, 5000);
  outputs()->setNOEVCP1(false);
  // kVppMaxMv itself is accepted; kVppMaxMv+1 is reported once although it is applied twice, and
  // 30000 mV is reported as well.
  for (unsigned int vpp : {Chip::kVppMaxMv, Chip::kVppMaxMv + 1, Chip::kVppMaxMv + 1, 30000u}) {
    setSupply(PS_VCP2, vpp);
    outputs()->setNOEVCP2(false);
    outputs()->setNOEVCP2(true);
  }
  // Out of the socket it stands anything.
  chip.setInserted(false);
  outputs()->setNOEVCP2(false);
  outputs()->setNOEVCP2(true);
  EXPECT_EQ(takeViolations(), (Texts{"VPP 13001 mV is above the chip's maximum 13000 mV",
                                     "VPP 30000 mV is above the chip's maximum 13000 mV"}));
}

// The chip enters all the same; a VPP outside its range at entry is told.
TEST_F(HoltekChip, EntryWantsVppInsideItsRange) {
  const struct {
    const char* what;
    unsigned int vpp;
    bool on;
    Texts violations;
  } cases[] = {
      {"bottom", Chip::kVppMinMv, true, {}},
      {"top", Chip::kVppMaxMv, true, {}},
      {"below",
       Chip::kVppMinMv - 1,
       true,
       {"entry with VPP 4999 mV, outside the chip's range 5000-13000 mV"}},
      {"zero", 0, true, {"entry with VPP 0 mV, outside the chip's range 5000-13000 mV"}},
      {"output off",
       12000,
       false,
       {"entry with VPP 12000 mV (output off), outside the chip's range 5000-13000 mV"}},
  };
  // Every case still gives the 0xBC acknowledge and mdSerial; only the violation list differs.
  // powerOff between cases makes each entry start from a fresh power-up.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setSupply(PS_VCP1, 5000);
    setSupply(PS_VCP2, c.vpp);
    outputs()->setNOEVCP1(false);
    wait(5);
    outputs()->setNOEVCP2(!c.on);
    EXPECT_EQ(byteOf(entry()), 0xBCu);
    EXPECT_EQ(chip.mode(), Chip::mdSerial);
    EXPECT_EQ(takeViolations(), c.violations);
    powerOff();
  }
}

TEST_F(HoltekChip, VccOffUnderVppIsAViolation) {
  // Turning off Vcc under VPP gives one violation and drops the chip to mdOff; VPP is then turned
  // off so no further fault is raised.
  ASSERT_TRUE(powerOn());
  outputs()->setNOEVCP1(true);
  EXPECT_EQ(takeViolations(), Texts{"VPP on while Vcc is off (VCP1 5000 mV, output off)"});
  EXPECT_EQ(chip.mode(), Chip::mdOff);
  outputs()->setNOEVCP2(true);
}

TEST_F(HoltekChip, LosingPowerDropsTheProtocolState) {
  ASSERT_TRUE(powerOn());
  send({0x30, 0x00});  // two thirds of an instruction
  outputs()->setNOEVCP2(true);
  // 2000 mV is below the 2200 mV window bottom, so the chip is unpowered and sdi reads low.
  setSupply(PS_VCP1, 2000);
  EXPECT_EQ(chip.mode(), Chip::mdOff);
  EXPECT_FALSE(sdi());
  setSupply(PS_VCP1, 5000);
  outputs()->setNOEVCP2(false);
  EXPECT_EQ(chip.mode(), Chip::mdEntry);
  // Serial clocks mean nothing before a new entry.
  send({0x58, 0x00, 0x00});
  EXPECT_EQ(chip.mode(), Chip::mdEntry);
  EXPECT_EQ(byteOf(entry()), 0xBCu);
  // The old instruction bytes are gone: a whole new one is taken.
  EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
}

// Supplies and outputs changed while the chip was out of the socket, a
// reset of the programmer, and the chip's own window all count at the chip's
// next access, though it heard no event of them.
TEST_F(HoltekChip, UnheardPowerChangesCountAtTheNextAccess) {
  struct Case {
    const char* what;
    bool poweredBefore;
    std::function<void()> change;
    bool poweredAfter;
  };
  // Unplugging stops the chip hearing events, so the change reaches it only when it is plugged
  // back and accessed. The window cases call the chip directly instead.
  const auto unheard = [this](const std::function<void()>& change) {
    return [this, change] {
      sim().unplug(chip);
      change();
      sim().plug(chip);
    };
  };
  const Case cases[] = {
      {"Vcc dropped", true, unheard([this] { setSupply(PS_VCP1, 1800); }), false},
      {"Vcc back", false, unheard([this] { setSupply(PS_VCP1, 5000); }), true},
      {"Vcc output off", true, unheard([this] { outputs()->setNOEVCP1(true); }), false},
      {"supplies off", true, unheard([this] { device->psCtrl()->switchOffSupplies(); }), false},
      {"window moved", true, [this] { ASSERT_TRUE(chip.setPowerWindow(3000, 3600)); }, false},
      {"window widened", false, [this] { ASSERT_TRUE(chip.setPowerWindow(1000, 5500)); }, true},
      {"programmer reset", true, [this] { restart(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a restarted programmer with the default window restored, because some
    // cases move it.
    restart();
    ASSERT_TRUE(chip.setPowerWindow(2200, 5500));
    setSupply(PS_VCP1, c.poweredBefore ? 5000 : 1800);
    outputs()->setNOEVCP1(false);
    ASSERT_EQ(chip.powered(), c.poweredBefore);
    c.change();
    // powered() still gives the old state; the dataIn read that follows is the access that makes
    // the chip take the new state, which the mode check after it shows.
    EXPECT_EQ(chip.powered(), c.poweredBefore);  // nothing heard yet
    EXPECT_EQ(dataIn(), 0x0000);
    EXPECT_EQ(chip.mode(), c.poweredAfter ? Chip::mdEntry : Chip::mdOff);
  }
}

TEST_F(HoltekChip, EmptySocketAnswersNothing) {
  // These presets show that an empty socket drives nothing: both registers read back unchanged
  // after the entry.
  sim().setMcuRegister(0x84, 0x0005);
  sim().setMcuRegister(0x60, 0x0208);
  chip.setSensedSupply(5000);
  chip.setInserted(false);
  suppliesOn();
  // Bit 0 of the preset 0x0005 is 1, so all 8 acknowledge bits read 1, giving 0xFF.
  EXPECT_EQ(byteOf(entry()), 0xFFu);  // bit 0 of the register file each time
  EXPECT_EQ(mcu_read16(kBase + 0x84), 0x0005);
  EXPECT_EQ(mcu_read16(kBase + 0x60), 0x0208);
  EXPECT_EQ(chip.mode(), Chip::mdOff);

  // Taking a powered chip out powers it off at once.
  chip.setInserted(true);
  ASSERT_TRUE(powerOn());
  chip.setInserted(false);
  EXPECT_EQ(chip.mode(), Chip::mdOff);
}

TEST_F(HoltekChip, TheExitSequenceIsAccepted) {
  ASSERT_TRUE(powerOn());
  // A fresh chip answers lock bits 0xFF and reads erased words as 0xFFFF; a second powerOn after
  // powerOff shows the exit left the chip able to enter again.
  EXPECT_EQ(ask({0x58, 0x00, 0x00}), 0xFF);
  enterReadMode(0);
  EXPECT_EQ(readWord(), 0xFFFF);
  leaveReadMode();
  powerOff();
  EXPECT_EQ(chip.mode(), Chip::mdOff);
  ASSERT_TRUE(powerOn());
  powerOff();
}

// ---------------------------------------------------------------- entry

TEST_F(HoltekChip, EntryAcknowledgesBitByBit) {
  suppliesOn();
  // 0xBC, least significant bit first.
  EXPECT_EQ(entry(), (std::vector<unsigned int>{0, 0, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(chip.mode(), Chip::mdSerial);
}

TEST_F(HoltekChip, WrongEntryAcknowledgesZeroAndLeavesTheChipDeaf) {
  // The cases are one nibble changed, two nibbles swapped, all zeros, and the sequence reversed.
  const std::array<unsigned short, 4> sequences[] = {
      {{5, 6, 9, 11}}, {{6, 5, 9, 10}}, {{0, 0, 0, 0}}, {{10, 9, 6, 5}}};
  for (const auto& nibbles : sequences) {
    SCOPED_TRACE(testing::Message()
                 << nibbles[0] << " " << nibbles[1] << " " << nibbles[2] << " " << nibbles[3]);
    suppliesOn();
    EXPECT_EQ(byteOf(entry(nibbles)), 0x00u);
    EXPECT_EQ(chip.mode(), Chip::mdLocked);
    // While locked, serial answers and read-mode words are all 0, and leaving read mode keeps
    // mdLocked until the power is cycled.
    EXPECT_EQ(ask({0x30, 0x00, 0x00}), 0x00);
    enterReadMode(0);
    EXPECT_EQ(readWord(), 0x0000);
    leaveReadMode();
    EXPECT_EQ(chip.mode(), Chip::mdLocked);
    powerOff();
  }
  // A new power cycle lets it in again.
  EXPECT_TRUE(powerOn());
}

TEST_F(HoltekChip, AnotherAcknowledgeIsOnlyAnotherByte) {
  // Only the entry byte changes; the chip still goes to mdSerial and answers instructions.
  chip.setAcknowledge(0xBD);
  suppliesOn();
  EXPECT_EQ(byteOf(entry()), 0xBDu);
  EXPECT_EQ(chip.mode(), Chip::mdSerial);
  EXPECT_EQ(ask({0x30, 0x00, 0x00}), 0x7F);
}

// ---------------------------------------------------------------- read mode

TEST_F(HoltekChip, ReadModeGivesWordsFromTheAddressOn) {
  ASSERT_TRUE(chip.setWords(0x1230, {0x1234, 0xABCD, 0x0F0F}));
  ASSERT_TRUE(powerOn());
  enterReadMode(0x1230);
  EXPECT_EQ(chip.mode(), Chip::mdReadMode);
  EXPECT_EQ(readWord(), 0x1234);
  EXPECT_EQ(readWord(), 0xABCD);
  EXPECT_EQ(readWord(), 0x0F0F);
  // The word after the three set ones is still erased.
  EXPECT_EQ(readWord(), 0xFFFF);
  leaveReadMode();
  EXPECT_EQ(chip.mode(), Chip::mdSerial);
  // A new read-mode entry starts at its own address, here the second word set.
  enterReadMode(0x1231);
  EXPECT_EQ(readWord(), 0xABCD);
  leaveReadMode();
  EXPECT_EQ(ask({0x30, 0x00, 0x00}), 0x7F);
}

TEST_F(HoltekChip, ReadModeDropsWhatTheSerialShifterHeld) {
  ASSERT_TRUE(powerOn());
  // Three stray bits, then read mode: the next instruction starts afresh.
  sendBit(true);
  sendBit(true);
  sendBit(true);
  enterReadMode(0);
  leaveReadMode();
  EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
  // Whole bytes of an unfinished instruction are a fault.
  send({0x30});
  enterReadMode(0);
  leaveReadMode();
  EXPECT_EQ(takeViolations(), Texts{"instruction 0x30 cut short by read mode"});
  EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
}

TEST_F(HoltekChip, ReadingBeyondTheMemoryIsAViolation) {
  // With 16 words, address 15 is the last one. Both later reads give 0, but only the first address
  // beyond memory, 0x0010, is reported.
  ASSERT_TRUE(chip.setMemoryWords(16));
  ASSERT_TRUE(chip.setWords(15, {0x1111}));
  ASSERT_TRUE(powerOn());
  enterReadMode(15);
  EXPECT_EQ(readWord(), 0x1111);
  EXPECT_EQ(readWord(), 0x0000);
  EXPECT_EQ(readWord(), 0x0000);
  leaveReadMode();
  EXPECT_EQ(takeViolations(), Texts{"read-mode word address 0x0010 beyond memory of 16 words"});
}

// ---------------------------------------------------------------- serial

TEST_F(HoltekChip, AnswerBitsFollowTheClock) {
  // 0xA5 is 1010 0101, and it appears in the samples most significant bit first.
  chip.setLockBits(0xA5);
  ASSERT_TRUE(powerOn());
  send({0x58, 0x00});
  for (int i = 0; i < 7; ++i) sendBit(false);
  // The last instruction bit is set up by hand so sdi can be checked while L2 is still high.
  low(kL3);
  wait(2);
  high(kL2);
  EXPECT_FALSE(sdi());  // the last bit is not in yet
  wait(5);
  low(kL2);
  std::vector<bool> seen{sdi()};
  // The first sample plus 8 pulses give 9 samples: the 8 answer bits and then a 0 once the answer
  // is used up.
  for (int i = 0; i < 8; ++i) {
    pulseSck();
    seen.push_back(sdi());
  }
  EXPECT_EQ(seen, (std::vector<bool>{1, 0, 1, 0, 0, 1, 0, 1, 0}));
  // The clock after the answer belongs to the next instruction.
  EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
}

TEST_F(HoltekChip, SignatureBytes) {
  chip.setSignatureId(0x5A);
  ASSERT_TRUE(powerOn());
  Bytes read;
  // Indexes 0 to 6 of instruction 0x30 give the signature bytes; index 6 is the id set above.
  for (std::uint8_t i = 0; i < 7; ++i) read.push_back(ask({0x30, 0x00, i}));
  EXPECT_EQ(read, (Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0x00, 0x5A}));
  const std::array<std::uint8_t, 7> expected{{0x7F, 0x7F, 0x7F, 0x7F, 0x1F, 0x00, 0x5A}};
  EXPECT_EQ(chip.signature(), expected);
}

TEST_F(HoltekChip, FreshChipIsErasedAndSizesAreChecked) {
  Chip fresh;
  // A fresh chip has kMaxWords words, all erased, with info and lock bits all ones.
  EXPECT_EQ(fresh.words().size(), Chip::kMaxWords);
  EXPECT_TRUE(std::all_of(fresh.words().begin(), fresh.words().end(),
                          [](std::uint16_t w) { return w == 0xFFFF; }));
  EXPECT_EQ(fresh.infoData(), 0xFFFFFFFFu);
  EXPECT_EQ(fresh.lockBits(), 0xFF);

  // Memory sizes outside 1..kMaxWords are refused. setWords refuses a run that ends past the
  // memory (words 1 and 2 of a 2-word memory) and refuses the empty run at address 3.
  EXPECT_FALSE(fresh.setMemoryWords(0));
  EXPECT_FALSE(fresh.setMemoryWords(Chip::kMaxWords + 1));
  ASSERT_TRUE(fresh.setMemoryWords(2));
  EXPECT_FALSE(fresh.setWords(1, {0x0000, 0x0000}));
  EXPECT_FALSE(fresh.setWords(3, {}));
  ASSERT_TRUE(fresh.setWords(1, {0x1234}));
  // Growing the memory keeps the existing words and pads the new ones with 0xFFFF.
  ASSERT_TRUE(fresh.setMemoryWords(3));
  EXPECT_EQ(fresh.words(), (std::vector<std::uint16_t>{0xFFFF, 0x1234, 0xFFFF}));
}

TEST_F(HoltekChip, EraseRestoresAllOnes) {
  ASSERT_TRUE(chip.setWords(0, {0x0000, 0x1234}));
  ASSERT_TRUE(chip.setWords(Chip::kMaxWords - 1, {0x0000}));
  chip.setInfoData(0);
  chip.setLockBits(0);
  chip.setSignatureId(0x42);
  ASSERT_TRUE(powerOn());
  // The chip erase must be given kEraseCycles before the next edge, or
  // EdgeInsideABusyTimeIsAViolation's fault would follow.
  send({0xAC, 0x80, 0x00, 0x00});
  wait(Chip::kEraseCycles);
  EXPECT_TRUE(std::all_of(chip.words().begin(), chip.words().end(),
                          [](std::uint16_t w) { return w == 0xFFFF; }));
  EXPECT_EQ(readInfo(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ask({0x58, 0x00, 0x00}), 0xFF);
  // The signature id 0x42 survives the erase.
  EXPECT_EQ(ask({0x30, 0x00, 0x06}), 0x42);
}

TEST_F(HoltekChip, InfoDataIsWrittenInHalvesAndOnlyLosesOnes) {
  ASSERT_TRUE(powerOn());
  // Half selector 0x00 writes the high two bytes and 0x10 the low two.
  send({0xAC, 0x00, 0x12, 0x34});
  wait(Chip::kInfoWriteCycles);
  send({0xAC, 0x10, 0x56, 0x78});
  wait(Chip::kInfoWriteCycles);
  EXPECT_EQ(chip.infoData(), 0x12345678u);
  EXPECT_EQ(readInfo(), (Bytes{0x12, 0x34, 0x56, 0x78}));
  // Bits can only be cleared: 0x1234 & 0xF0F0 = 0x1030 and 0x5678 & 0xFF0F = 0x5608.
  send({0xAC, 0x00, 0xF0, 0xF0});
  wait(Chip::kInfoWriteCycles);
  send({0xAC, 0x10, 0xFF, 0x0F});
  wait(Chip::kInfoWriteCycles);
  EXPECT_EQ(chip.infoData(), 0x10305608u);
}

TEST_F(HoltekChip, LockBitsOnlyLoseOnes) {
  ASSERT_TRUE(powerOn());
  send({0xAC, 0xE0, 0x00, 0x15});
  wait(Chip::kLockWriteCycles);
  EXPECT_EQ(chip.lockBits(), 0x15);
  EXPECT_EQ(ask({0x58, 0x00, 0x00}), 0x15);
  // 0x15 & 0x0E = 0x04; a 1 in the new value cannot set a bit that is already cleared.
  send({0xAC, 0xE0, 0x00, 0x0E});
  wait(Chip::kLockWriteCycles);
  EXPECT_EQ(ask({0x58, 0x00, 0x00}), 0x04);
}

TEST_F(HoltekChip, WriteCycleTimeIsAccepted) {
  ASSERT_TRUE(powerOn());
  // Instruction 0xAC 0x5D raises no violation, and the chip answers the next instruction normally.
  send({0xAC, 0x5D, 0x00, 0x20});
  EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
}

TEST_F(HoltekChip, PageCommitWritesTheLoadedBytesSeenAsWords) {
  ASSERT_TRUE(chip.setWords(0x80, {0x0FF0}));  // partly programmed already
  ASSERT_TRUE(powerOn());
  // 0x40 loads the low byte and 0x48 the high byte of a word. The commit's 0x01 gives the high
  // byte of each byte address, so byte 0x100 is the low byte of word 0x80.
  send({0x40, 0x00, 0x00, 0x3C});  // byte 0x100
  send({0x48, 0x00, 0x01, 0xFF});  // byte 0x101
  send({0x40, 0x00, 0x02, 0x22});
  send({0x48, 0x00, 0x03, 0x11});
  send({0x48, 0x00, 0xFF, 0xA5});  // byte 0x1FF, the high byte of word 0xFF
  send({0x4C, 0x01, 0x00, 0x00});
  wait(Chip::kPageCommitCycles);
  const std::vector<std::uint16_t>& w = chip.words();
  // Loaded 0xFF3C over 0x0FF0 gives 0x0FF0 & 0xFF3C = 0x0F30.
  EXPECT_EQ(w[0x80], 0x0F30);  // cells only went from 1 to 0
  EXPECT_EQ(w[0x81], 0x1122);
  EXPECT_EQ(w[0xFF], 0xA5FF);
  EXPECT_EQ(w[0x7F], 0xFFFF);
  EXPECT_EQ(w[0x82], 0xFFFF);
  EXPECT_EQ(w[0x100], 0xFFFF);

  // Word reads and byte reads see the same memory.
  enterReadMode(0x80);
  EXPECT_EQ(readWord(), 0x0F30);
  EXPECT_EQ(readWord(), 0x1122);
  leaveReadMode();
  // 0x28 reads a high byte and 0x20 a low byte: byte 0x1FF holds 0xA5, and byte 0x102 holds 0x22.
  EXPECT_EQ(ask({0x28, 0x01, 0xFF}), 0xA5);
  EXPECT_EQ(ask({0x20, 0x01, 0x02}), 0x22);

  // A commit writes only what was loaded since the last one.
  send({0x40, 0x00, 0x04, 0x00});
  // Loaded byte 0x04 with commit page 0x02 is byte 0x204, the low byte of word 0x102; word 0x82
  // stays erased.
  send({0x4C, 0x02, 0x00, 0x00});
  wait(Chip::kPageCommitCycles);
  EXPECT_EQ(w[0x82], 0xFFFF);
  EXPECT_EQ(w[0x102], 0xFF00);
  EXPECT_EQ(w[0x80], 0x0F30);
}

TEST_F(HoltekChip, ByteOpcodeMustMatchTheAddressParity) {
  struct Case {
    Bytes bytes;
    bool answers;
    const char* violation;
  };
  // Loads and reads of a low byte need an even address, and those of a high byte an odd one. Each
  // read still answers, so ask is used to consume the answer.
  const Case cases[] = {
      {{0x48, 0x00, 0x02, 0x00}, false, "0x48 with the even address 0x0002"},
      {{0x40, 0x00, 0x03, 0x00}, false, "0x40 with the odd address 0x0003"},
      {{0x28, 0x01, 0x00}, true, "0x28 with the even address 0x0100"},
      {{0x20, 0x00, 0x01}, true, "0x20 with the odd address 0x0001"},
  };
  ASSERT_TRUE(powerOn());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.violation);
    if (c.answers) {
      ask(c.bytes);
    } else {
      send(c.bytes);
    }
    EXPECT_EQ(takeViolations(), Texts{c.violation});
  }
}

TEST_F(HoltekChip, PageMisuseIsAViolation) {
  // 0x80 words hold bytes 0x000-0x0FF, so everything on commit page 0x01 lies beyond memory.
  ASSERT_TRUE(chip.setMemoryWords(0x80));  // bytes 0x000..0x0FF
  ASSERT_TRUE(powerOn());
  send({0x40, 0x00, 0x10, 0x00});
  send({0x40, 0x00, 0x10, 0x00});
  EXPECT_EQ(takeViolations(), Texts{"byte 0x10 loaded twice before a page commit"});
  send({0x4C, 0x01, 0x00, 0x00});
  wait(Chip::kPageCommitCycles);
  EXPECT_EQ(takeViolations(), Texts{"byte address 0x0110 beyond memory of 128 words"});
  // A read beyond memory answers 0 and is reported with its byte address.
  EXPECT_EQ(ask({0x20, 0x01, 0x00}), 0x00);
  EXPECT_EQ(takeViolations(), Texts{"byte address 0x0100 beyond memory of 128 words"});
}

TEST_F(HoltekChip, UnknownInstructionIsAViolationWithoutEffect) {
  const Bytes cases[] = {
      {0x00},
      {0xAC, 0x99},
      {0x30, 0x01, 0x00},
      {0x30, 0x00, 0x07},
      {0x58, 0x00, 0x01},
      {0x40, 0x01, 0x00, 0x00},
      {0x4C, 0x00, 0x00, 0x01},
      {0xAC, 0xE0, 0x01, 0x00},
      {0xAC, 0x5D, 0x01, 0x00},
      {0xAC, 0x80, 0x00, 0x01},
  };
  ASSERT_TRUE(chip.setWords(0, {0x1234}));
  chip.setLockBits(0x1F);
  ASSERT_TRUE(powerOn());
  for (const Bytes& bytes : cases) {
    // The expected text is "unknown instruction" followed by each byte as " 0xNN". The 8-char
    // buffer holds those 5 characters and the terminating NUL.
    std::string text = "unknown instruction";
    for (std::uint8_t b : bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X", b);
      text += hex;
    }
    SCOPED_TRACE(text);
    send(bytes);
    EXPECT_EQ(takeViolations(), Texts{text});
    // The next byte starts a new instruction.
    EXPECT_EQ(ask({0x30, 0x00, 0x04}), 0x1F);
  }
  // None of the unknown instructions changed the memory or the lock bits.
  EXPECT_EQ(chip.words()[0], 0x1234);
  EXPECT_EQ(chip.lockBits(), 0x1F);
}

TEST_F(HoltekChip, EdgeInsideABusyTimeIsAViolation) {
  struct Case {
    const char* what;
    Bytes bytes;
    unsigned int cycles;
  };
  const Case cases[] = {
      {"a page commit", {0x4C, 0x00, 0x00, 0x00}, Chip::kPageCommitCycles},
      {"a chip erase", {0xAC, 0x80, 0x00, 0x00}, Chip::kEraseCycles},
      {"an info-data write", {0xAC, 0x00, 0xFF, 0xFF}, Chip::kInfoWriteCycles},
      {"a lock-bit write", {0xAC, 0xE0, 0x00, 0xFF}, Chip::kLockWriteCycles},
  };
  for (const Case& c : cases) {
    // An edge exactly c.cycles after the last falling edge is accepted; one cycle earlier is
    // reported with that count. For example, with busy time N the wait is N-3 cycles, so the edge
    // comes N-1 cycles after the falling edge.
    for (unsigned int shortBy : {1u, 0u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", short by " << shortBy);
      ASSERT_TRUE(powerOn());
      send(c.bytes);
      // The last clock pulse already waited 2 cycles after its falling edge.
      wait(c.cycles - 2 - shortBy);
      // The edge is on L1, not on the serial clock, which shows any line edge is checked.
      low(kL1);  // any line counts
      Texts expected;
      if (shortBy != 0) {
        expected.push_back("line edge " + std::to_string(c.cycles - shortBy) + " cycles after " +
                           c.what + " (busy for " + std::to_string(c.cycles) + ")");
      }
      EXPECT_EQ(takeViolations(), expected);
      powerOff();
    }
  }
}

// ---------------------------------------------------------------- comparator

TEST_F(HoltekChip, VccComparatorIsHighStrictlyAboveVcomp) {
  chip.setSensedSupply(3300);
  // The preset bit 0 stays untouched; the chip controls bit 9 (0x0200) only.
  sim().setMcuRegister(0x60, 0x0001);
  struct Case {
    unsigned int vcomp;
    unsigned short reads;
  };
  // Unpowered all along: the comparator senses the target's supply.
  const Case cases[] = {{3299, 0x0201}, {3300, 0x0001}, {3301, 0x0001}, {0, 0x0201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vcomp);
    setSupply(PS_VCOMP, c.vcomp);
    EXPECT_EQ(mcu_read16(kBase + 0x60), c.reads);
  }
}

// ---------------------------------------------------------------- image files

class HoltekChipImage : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern then holds the created
    // folder's name.
    std::string pattern = testing::TempDir() + "holtekchip_XXXXXX";
    ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
    mDir = pattern;
    path = mDir + "/chip.hti";
  }
  // Removes the folder and everything the test left in it.
  void TearDown() override { std::filesystem::remove_all(mDir); }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void write(const std::string& file, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next load.
    std::ofstream(file, std::ios::binary) << bytes;
  }

  static void expectSame(const Chip& a, const Chip& b) {
    EXPECT_EQ(a.words(), b.words());
    EXPECT_EQ(a.infoData(), b.infoData());
    EXPECT_EQ(a.lockBits(), b.lockBits());
    EXPECT_EQ(a.signature(), b.signature());
  }

  // Three words, info 0x89ABCDEF, lock 0x15, id 0x42.
  static void fill(Chip& chip) {
    ASSERT_TRUE(chip.setMemoryWords(3));
    ASSERT_TRUE(chip.setWords(0, {0x1234, 0x0000, 0xBEEF}));
    chip.setInfoData(0x89ABCDEF);
    chip.setLockBits(0x15);
    chip.setSignatureId(0x42);
  }
  // The 30 bytes match fill(): magic, version 1, word count 3, info data, lock byte at offset 16,
  // signature at 17-23, and words from offset 24, with multibyte values least significant byte
  // first. The length is given explicitly because the bytes contain NULs.
  static std::string image() {
    return std::string("HTKC"
                       "\x01\0\0\0"
                       "\x03\0\0\0"
                       "\xEF\xCD\xAB\x89"
                       "\x15"
                       "\x7F\x7F\x7F\x7F\x1F\x00\x42"
                       "\x34\x12\x00\x00\xEF\xBE",
                       30);
  }

  std::string mDir;
  std::string path;
};

TEST_F(HoltekChipImage, RoundTrip) {
  Chip saved;
  fill(saved);
  std::string error;
  ASSERT_TRUE(saved.save(path, error)) << error;
  EXPECT_EQ(contents(path), image());
  // Saving goes through a ".tmp" file beside the target, and none is left after success.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  Chip loaded;
  ASSERT_TRUE(loaded.load(path, error)) << error;
  expectSame(loaded, saved);

  // Saving again replaces the file.
  loaded.setLockBits(0x01);
  ASSERT_TRUE(loaded.save(path, error)) << error;
  // Offset 16 is the lock byte, so the replaced file carries the new value 0x01.
  EXPECT_EQ(static_cast<unsigned char>(contents(path)[16]), 0x01);
}

TEST_F(HoltekChipImage, BadFileIsRefusedAndTheChipKept) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: the path is made by `make`
    const char* reason;
  };
  std::string valid = image();
  // Byte 4 is the version, byte 8 the lowest byte of the word count, and byte 21 the signature's
  // fifth byte (0x1F changed to 0x1E).
  std::string version = valid;
  version[4] = 2;
  std::string noWords = valid;
  noWords[8] = 0;
  std::string signature = valid;
  signature[21] = 0x1E;
  const Case cases[] = {
      {"truncated", valid.substr(0, 29), "truncated: 29 bytes where 30 belong"},
      {"trailing", valid + "x", "trailing data: 31 bytes where 30 belong"},
      {"header cut", valid.substr(0, 10), "truncated: 10 bytes, the header takes 24"},
      {"wrong magic", "HTKD" + valid.substr(4), "not a chip image (wrong magic)"},
      {"version", version, "unsupported version 2"},
      {"no words", noWords, "word count 0 outside 1..65536"},
      {"signature", signature, "signature does not begin 7F 7F 7F 7F 1F 00"},
  };
  Chip chip;
  ASSERT_TRUE(chip.setMemoryWords(2));
  ASSERT_TRUE(chip.setWords(0, {0xAAAA, 0x5555}));
  chip.setInfoData(1);
  chip.setLockBits(2);
  chip.setSignatureId(3);
  // The copy is the reference: each failed load must leave every part of the chip as it was.
  Chip before = chip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(path, c.bytes);
    std::string error;
    EXPECT_FALSE(chip.load(path, error));
    EXPECT_EQ(error, "chip image " + path + ": " + c.reason);
    expectSame(chip, before);
  }

  std::string error;
  const std::string missing = mDir + "/missing.hti";
  EXPECT_FALSE(chip.load(missing, error));
  EXPECT_EQ(error, "chip image " + missing + ": cannot open: No such file or directory");
  // A folder and a FIFO are both refused before any read, so the load does not block on the FIFO.
  EXPECT_FALSE(chip.load(mDir, error));
  EXPECT_EQ(error, "chip image " + mDir + ": not a regular file");
  const std::string fifo = mDir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(chip.load(fifo, error));  // does not wait for a writer
  EXPECT_EQ(error, "chip image " + fifo + ": not a regular file");
  expectSame(chip, before);
}

// A file far larger than any chip image is refused by its header and its
// size, read no further than the header (sparse here: it takes no room).
TEST_F(HoltekChipImage, AHugeFileIsRefusedUnread) {
  // 3 GiB, which is 3221225472 bytes; truncate makes the file sparse.
  const off_t huge = off_t(3) << 30;
  const struct {
    const char* what;
    std::string head;
    const char* reason;
  } cases[] = {
      {"a chip image's header", image().substr(0, 24),
       "trailing data: 3221225472 bytes where 30 belong"},
      {"zeros", "", "not a chip image (wrong magic)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(path, c.head);
    ASSERT_EQ(::truncate(path.c_str(), huge), 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Chip chip;
    std::string error;
    // The descriptor version of load is used so its read position can be checked afterwards.
    EXPECT_FALSE(chip.load(fd, path, error));
    EXPECT_EQ(error, "chip image " + path + ": " + c.reason);
    // Position 24 shows only the header was read, even when the magic is wrong.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 24);
    ::close(fd);
  }
}

TEST_F(HoltekChipImage, FailedSaveKeepsTheOldFile) {
  Chip chip;
  fill(chip);
  std::string error;
  ASSERT_TRUE(chip.save(path, error)) << error;
  chip.setLockBits(0);

  // The temporary file cannot be made (for root too).
  ASSERT_TRUE(std::filesystem::create_directory(path + ".tmp"));
  EXPECT_FALSE(chip.save(path, error));
  EXPECT_EQ(error, "chip image " + path + ": cannot create " + path + ".tmp: Is a directory");
  // The earlier save's bytes stay intact; the lock-bit change was not written.
  EXPECT_EQ(contents(path), image());
}

TEST_F(HoltekChipImage, SaveWhereNoFileCanBeIsRefused) {
  Chip chip;
  std::string error;
  // The folder is a regular file.
  const std::string notFolder = path + "/chip.hti";
  write(path, "old");
  // The parent path is a regular file, so the temporary file cannot be created and the existing
  // file is left as it was.
  EXPECT_FALSE(chip.save(notFolder, error));
  EXPECT_EQ(error,
            "chip image " + notFolder + ": cannot create " + notFolder + ".tmp: Not a directory");
  EXPECT_EQ(contents(path), "old");

  // The target is a directory: the rename fails and the temporary file goes.
  const std::string folder = mDir + "/folder";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  // The temporary file can be written, but replacing a directory fails, and the temporary file is
  // removed afterwards.
  EXPECT_FALSE(chip.save(folder, error));
  EXPECT_EQ(error, "chip image " + folder + ": cannot replace it: Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));
}

}  // namespace
