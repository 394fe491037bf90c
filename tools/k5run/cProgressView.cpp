/*
 * Shows an action's progress on a stream and writes module messages in among it. beginRange or
 * beginPins sets the range and start times. Each progressRecord turns a record into a fraction and
 * a position text. show draws it on a terminal as a bar redrawn in place, at most every 40 ms
 * unless forced, and otherwise as one plain line per tenth. line puts a message above the bar and
 * redraws the bar under it. note stops drawing for the rest of the action, and end closes the
 * bar's line.
 */
#include "cProgressView.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "TAG_GLOBAL_ALGOCTRL_DATA.h"
#include "cK5SimProgrammer.h"
#include "littleEndian.h"
#include "moduleTexts.h"
#include "progressLine.h"
#include "runnerLine.h"
#include "summaryText.h"
#include "timeText.h"

namespace {

// The least time between two unforced bar redraws.
const std::chrono::milliseconds kRedrawEvery(40);

// Reinterprets four little-endian bytes as a float through memcpy, keeping the bit pattern.
float floatAt(const unsigned char* b, unsigned int offset) {
  const std::uint32_t bits = loadLeU32(b, offset);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

cProgressView::cProgressView(std::FILE* out, bool terminal, bool verbose)
    : mOut(out),
      mTerminal(terminal),
      mVerbose(verbose),
      mActive(false),
      mBarShown(false),
      mStopped(false),
      mPins(false),
      mFirst(0),
      mLast(0),
      mLastTenth(-1),
      mFraction(0),
      mStartCycles(0) {}

void cProgressView::beginRange(const std::string& action, const std::string& unit,
                               std::uint32_t first, std::uint32_t last) {
  mAction = action;
  mUnit = unit;
  mPins = false;
  mFirst = first;
  mLast = last;
  mActive = true;
  mStopped = false;
  mLastTenth = -1;
  mFraction = 0;
  mPosition.clear();
  mStartCycles = cK5SimProgrammer::instance().nowCycles();
  mStartWall = std::chrono::steady_clock::now();
  // Setting the last draw one interval back lets the first record draw at once.
  mLastDraw = mStartWall - kRedrawEvery;
}

void cProgressView::beginPins(const std::string& action, unsigned int pins) {
  beginRange(action, "pin", 1, pins);
  // Set after beginRange, which clears mPins.
  mPins = true;
}

void cProgressView::end() {
  if (!mActive) return;
  finishBar();
  mActive = false;
}

void cProgressView::finishBar() {
  if (mTerminal && mBarShown) {
    show(mFraction, mPosition, true);
    write("\n");
    mBarShown = false;
  }
}

void cProgressView::write(const std::string& text) { writeRunnerText(::fileno(mOut), text); }

std::int32_t cProgressView::messageNumber(const std::vector<char>& bytes) {
  // A record of any other size carries no message.
  if (bytes.size() != TAG_GLOBAL_ALGOCTRL_DATA::kSize) return -1;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (loadLeU32(b, gacdMessageValid) != 1) return -1;
  return static_cast<std::int32_t>(loadLeU32(b, gacdMessageNo));
}

std::string cProgressView::numberedMessage(const std::vector<char>& bytes) {
  // The parameters' types by layout: 'i' a whole number, 'f' a real; none
  // for a layout not listed.
  static const char* const kParams[] = {"", "", "i", "ii", "iii", "iiii", "f", "ff", "", "i", "if"};
  const std::int32_t number = messageNumber(bytes);
  if (number < 0) return "";
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint32_t layout = loadLeU32(b, gacdParamLayout);
  std::vector<tMessageParam> params;
  const char* types = layout < std::size(kParams) ? kParams[layout] : "";
  // Layouts 0, 1 and 8, and any past the table, read no parameters; otherwise parameter i is read
  // at gacdParam1 + 4 * i, so layout 10 ("if") reads a whole number at gacdParam1 and a real four
  // bytes on.
  for (unsigned int i = 0; types[i] != '\0'; ++i) {
    tMessageParam p;
    p.real = types[i] == 'f';
    if (p.real) p.value = floatAt(b, gacdParam1 + 4 * i);
    if (!p.real) p.integer = static_cast<std::int32_t>(loadLeU32(b, gacdParam1 + 4 * i));
    params.push_back(p);
  }
  return messageLine(number, params);
}

void cProgressView::progressRecord(const std::vector<char>& bytes, unsigned int pin) {
  const std::string numbered = numberedMessage(bytes);
  // Numbered messages are shown even with no active action or after a note.
  if (!numbered.empty()) line(numbered);
  if (!mActive || mStopped || bytes.size() != TAG_GLOBAL_ALGOCTRL_DATA::kSize) return;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // Counted in 64 bits so that first 0 and last 0xFFFFFFFF give 2^32 without wrapping.
  const std::uint64_t count = std::uint64_t(mLast) - mFirst + 1;
  if (mPins) {
    if (pin == 0) return;
    mFraction = double(pin) / double(count);
    mPosition = "pin " + std::to_string(pin) + "/" + std::to_string(mLast);
  } else {
    if (loadLeU32(b, gacdAddressValid) != 1) return;
    // A high-byte mismatch is shown one address up: past the last one at the end.
    const std::uint32_t address = std::min(std::max(loadLeU32(b, gacdAddress), mFirst), mLast);
    const std::uint64_t done = address < mFirst ? 0 : std::uint64_t(address) - mFirst + 1;
    mFraction = done > count ? 1.0 : double(done) / double(count);
    // A range reaching past 0xFFFF is shown with eight hex digits, others with four.
    const int digits = mLast > 0xFFFF ? 8 : 4;
    mPosition = mUnit + " " + hexText(address, digits) + "/" + hexText(mLast, digits);
  }
  show(mFraction, mPosition, false);
}

void cProgressView::show(double fraction, const std::string& position, bool force) {
  if (mTerminal) {
    const auto now = std::chrono::steady_clock::now();
    // An unforced draw within the interval is dropped; the fraction and position already stored
    // are drawn by the next one.
    if (!force && now - mLastDraw < kRedrawEvery) return;
    mLastDraw = now;
    const std::uint64_t cycles = cK5SimProgrammer::instance().nowCycles() - mStartCycles;
    const std::string text =
        progressBarLine(mAction, fraction, position, secondsText(cycles),
                        secondsText(now - mStartWall), terminalColumns(::fileno(mOut)));
    // Carriage return and ESC[K clear the current line, so each bar overwrites the one before.
    write("\r\033[K" + text);
    mBarShown = true;
    return;
  }
  // Plain lines: one per tenth of the way.
  const int tenth = static_cast<int>(fraction * 10);
  // mLastTenth starts at -1 so the first record prints; fraction 0.25 gives tenth 2 and " 25%",
  // and later records in the same tenth print nothing.
  if (tenth <= mLastTenth) return;
  mLastTenth = tenth;
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  write(mAction + ": " + percent + "  " + position + "  " + times() + "\n");
}

std::string cProgressView::times() const {
  const std::uint64_t cycles = cK5SimProgrammer::instance().nowCycles() - mStartCycles;
  const auto wall = std::chrono::steady_clock::now() - mStartWall;
  return "bus " + secondsText(cycles) + "  wall " + secondsText(wall);
}

void cProgressView::line(const std::string& text) {
  const bool bar = mTerminal && mBarShown;
  // Clearing the bar first keeps the message from being appended to it.
  write((bar ? "\r\033[K" : "") + text + "\n");
  mBarShown = false;
  // The bar is drawn again under the message, only once a record has given it a position.
  if (mTerminal && mActive && !mStopped && !mPosition.empty()) show(mFraction, mPosition, true);
}

void cProgressView::message(const std::string& text) { line("module: " + text); }

void cProgressView::developerMessage(const std::string& text) {
  if (mVerbose) line("developer: " + text);
}

void cProgressView::diagnosticLine(const std::string& text) {
  if (mVerbose) line(text);
}

void cProgressView::note(const std::string& text) {
  // The bar's last state stays above the note; what follows of the action is not drawn.
  finishBar();
  // Set after finishBar so the last bar is still drawn; line then does not redraw it, nor does any
  // later record.
  mStopped = true;
  line(text);
}
