/*
 * Refuses command-line combinations before a run starts. checkOptions first asks whether the
 * chosen module carries the command. It then checks that the image or output file covers main
 * memory, that a blank check comes with an erase, and that --no-verify and --verify-after are not
 * both given. For commands on the chip it also compares the voltage settings with the chip's
 * stated ranges through within. Each refusal fills error through refusal and returns false, so the
 * first check that fails is the one reported.
 */
#include "optionChecks.h"

#include "cK5HoltekChip.h"
#include "moduleCommands.h"
#include "runnerLine.h"
#include "summaryText.h"

namespace {

typedef cK5HoltekChip C;

// A value (low == high) or a window against the chip's range `what`.
bool within(const std::string& option, std::uint32_t low, std::uint32_t high, std::uint32_t min,
            std::uint32_t max, const std::string& what, std::string& error) {
  // Both ends must lie within min..max inclusive; a window from 2000 to 6000 against a range from
  // 2200 to 5500 fails on both ends.
  if (low >= min && high <= max) return true;
  // A single value reads "--vpp: 9000 mV is outside ...", and a window reads "... reaches outside
  // ...".
  return refusal(error, option + ": " + mvText(low, high) + (low == high ? " is" : " reaches") +
                            " outside the chip's " + what + " " + mvText(min, max));
}

// The settings against the ranges the chip states, before anything is powered.
bool checkVoltages(const tHoltekSettings& s, std::string& error) {
  // The && chain stops at the first range that fails, so error names only that option.
  return within("--vcc", s.fixedVcc, s.fixedVcc, C::kVccMinMv, C::kVccMaxMv, "operating Vcc",
                error) &&
         within("--vcc-window", s.vccLower, s.vccUpper, C::kMeasuredVccMinMv, C::kMeasuredVccMaxMv,
                "measured-Vcc window", error) &&
         within("--vpp", s.vpp, s.vpp, C::kVppMinMv, C::kVppMaxMv, "VPP range", error);
}

}  // namespace

bool checkOptions(const tRunOptions& options, std::string& error) {
  // The module check comes first, so a command the module lacks is refused before any of its
  // options are looked at.
  if (!moduleCarries(chosenModule(options, "").name, options.command, error)) return false;
  const bool withFile = options.withImage() || options.command == tRunOptions::cmdRead;
  // Read writes OUT and program and verify read IMAGE; all of them need the main area bit in
  // areas.
  if (withFile && (options.settings.areas & tHoltekSettings::kAreaMain) == 0) {
    return refusal(error,
                   std::string("--areas: ") +
                       (options.command == tRunOptions::cmdRead ? "OUT receives" : "IMAGE holds") +
                       " the main memory; include main");
  }
  if (options.blankCheck && options.command == tRunOptions::cmdProgram && !options.erase) {
    return refusal(error, "--blank-check: the blank check follows an erase; add --erase");
  }
  if (options.noVerify && options.verifyAfter) {
    return refusal(error,
                   "--no-verify: program verifies unless told not to; leave out --verify-after");
  }
  // Voltages are checked only for commands on the chip; the other commands pass here.
  return !options.onChip() || checkVoltages(options.settings, error);
}
