/*
 * Builds the CLI11 parser for k5run's commands and turns the option texts it collects into
 * numbers. readCommandLine builds one subcommand per table entry, first checks the arguments with
 * commandWords, then parses. It returns -1 to go on, or an exit code. Numeric options are stored
 * as texts and converted later by convertValues, which stops at the first bad value and prints
 * why. Which option groups a command gets depends partly on its position in eCommand.
 */
#include "commandLine.h"

#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commandWords.h"
#include "runnerLine.h"
#include "textParsing.h"

namespace {

typedef tRunOptions R;

// Upper limit for every millivolt option and for both ends of --vcc-window.
const std::uint32_t kMaxMv = 30000;
// The runner's own version; the modules name theirs in the summary.
const char* const kVersion = "k5run 1.0";
const char* const kSettings = "Holtek job settings";
const char* const kSocket = "Simulated socket";
const char* const kOptions = "Options";

struct tCommand {
  const char* name;
  R::eCommand command;
  const char* help;
};

// Subcommands are registered in this order, and commandName searches this same table.
const tCommand kCommands[] = {
    {"program", R::cmdProgram, "Program IMAGE into the chip and verify it (Larkspur)"},
    {"read", R::cmdRead, "Read the chip into the file OUT (Larkspur)"},
    {"verify", R::cmdVerify, "Compare the chip with IMAGE (Larkspur)"},
    {"blank", R::cmdBlank, "Blank-check the whole chip (Larkspur)"},
    {"erase", R::cmdErase, "Erase the chip (Larkspur)"},
    {"continuity", R::cmdContinuity,
     "Continuity test: a chip must sit in the socket (either module)"},
    {"no-continuity", R::cmdNoContinuity,
     "Continuity test: the socket must be empty (either module)"},
    {"signaltest", R::cmdSignalTest,
     "Sorrel's pin-by-pin socket signal test, with a scripted touch probe"},
};

// Always false, so a caller can return its result directly as the refusal.
bool badValue(const std::string& option, const std::string& text, const std::string& expected) {
  sayLine(option + ": '" + text + "' is not " + expected);
  return false;
}

// A range as FIRST-LAST within 0-max; a text that is none says why.
bool range(const std::string& option, const std::string& text, std::uint64_t max,
           const std::string& expected, std::uint32_t& first, std::uint32_t& last) {
  // Empty text keeps first and last as they were. For "10-5", parseRange fails and rangeBackwards
  // holds, so the message says it ends before it starts.
  if (text.empty() || parseRange(text, max, first, last)) return true;
  if (!rangeBackwards(text, max)) return badValue(option, text, expected);
  sayLine(option + ": " + text + " ends before it starts");
  return false;
}

bool number(const std::string& option, const std::string& text, std::uint64_t low,
            std::uint64_t high, std::uint32_t& value) {
  // Empty text means the option was not given and the default stays. With low 1 and high 256, "0"
  // fails the low test and "300" fails parseNumber, and both get the same message.
  if (text.empty()) return true;
  std::uint32_t v = 0;
  if (!parseNumber(text, high, v) || v < low) {
    return badValue(option, text,
                    "a number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  value = v;
  return true;
}

// Names are ORed together, so a repeated name sets the same bit again. Any unknown name rejects
// the whole list and leaves areas unchanged.
bool areasOf(const std::string& text, std::uint32_t& areas) {
  if (text.empty()) return true;
  std::uint32_t result = 0;
  for (const std::string& name : listParts(text)) {
    std::uint32_t area = 0;
    if (name == "main") area = tHoltekSettings::kAreaMain;
    if (name == "info") area = tHoltekSettings::kAreaInfo;
    if (name == "lock") area = tHoltekSettings::kAreaLock;
    if (area == 0) return badValue("--areas", text, "a list of main, info and lock");
    result |= area;
  }
  areas = result;
  return true;
}

bool convertNumbers(const tOptionTexts& t, R& o) {
  tHoltekSettings& s = o.settings;
  // Page size and lock bits are parsed into 32-bit temporaries and narrowed only after every
  // check, so a refused value never reaches the settings.
  std::uint32_t pageSize = s.pageSize;
  std::uint32_t lock = s.lockBits;
  if (!number("--memory-size", t.memorySize, 1, cK5HoltekChip::kMaxWords, s.memorySize) ||
      !number("--page-size", t.pageSize, 1, 256, pageSize) ||
      !number("--vcc", t.vcc, 0, kMaxMv, s.fixedVcc) ||
      !number("--sense-vcc", t.sensedVcc, 0, kMaxMv, o.sensedVcc) ||
      !number("--vpp", t.vpp, 0, kMaxMv, s.vpp) ||
      !number("--info-data", t.infoData, 0, 0xFFFFFFFFu, s.infoData) ||
      !number("--lock-bits", t.lockBits, 0, 0xFF, lock) ||
      !number("--cancel-at", t.cancelAt, 1, 144, o.cancelAtPin) || !areasOf(t.areas, s.areas)) {
    return false;
  }
  // n & (n-1) clears the lowest set bit. For 48 it leaves 32, so 48 is refused. For 64 it leaves
  // 0, so 64 passes. The low bound of 1 keeps 0 out.
  if ((pageSize & (pageSize - 1)) != 0) {
    return badValue("--page-size", t.pageSize, "a power of two from 1 to 256");
  }
  s.pageSize = static_cast<std::uint16_t>(pageSize);
  s.lockBits = static_cast<std::uint8_t>(lock);
  // Kept so later code can tell a given size from the default one.
  o.memorySizeGiven = !t.memorySize.empty();
  return true;
}

}  // namespace

bool convertValues(R& o) {
  const tOptionTexts& t = o.texts;
  // Conversion stops at the first failure, and values converted before it are already written into
  // o.
  if (!convertNumbers(t, o) ||
      !range("--range", t.range, 0xFFFF, "a word range FIRST-LAST within 0-0xFFFF", o.firstWord,
             o.lastWord) ||
      !range("--vcc-window", t.vccWindow, kMaxMv, "a window LOW-HIGH in mV", o.settings.vccLower,
             o.settings.vccUpper)) {
    return false;
  }
  o.rangeGiven = !t.range.empty();
  // Pins must lie in 1-144, the same range --cancel-at accepts.
  if (!t.touch.empty() && !parseNumberList(t.touch, 1, 144, o.touchPins)) {
    return badValue("--touch", t.touch, "a list of pins and ranges within 1-144");
  }
  return true;
}

namespace {

void valueOption(CLI::App& sub, const char* name, std::string& text, const char* help,
                 const char* type, const char* group) {
  sub.add_option(name, text, help)->type_name(type)->group(group);
}

void flag(CLI::App& sub, const char* name, bool& value, const char* help, const char* group) {
  sub.add_flag(name, value, help)->group(group);
}

// The runner's own options, which every command takes as well.
void addRunnerOptions(CLI::App& app, R& options) {
  // This option is added both to the top-level app and to each subcommand, so it works before or
  // after the command name.
  valueOption(app, "--module", options.module,
              "Module to load: larkspur, sorrel or a path (default: the command's module beside "
              "k5run)",
              "PATH", kOptions);
  flag(app, "-v,--verbose", options.verbose, "Also show developer messages and PIDBG lines",
       kOptions);
}

void addFileArguments(CLI::App& sub, R::eCommand command, R& options) {
  // program and verify read IMAGE and read writes OUT, both into options.file. Every command
  // except signaltest gets --empty-socket.
  if (command == R::cmdProgram || command == R::cmdVerify) {
    sub.add_option("IMAGE", options.file,
                   "Binary image, placed at the range's first word (a FIFO works too)")
        ->type_name("")
        ->required();
  }
  if (command == R::cmdRead) {
    sub.add_option("OUT", options.file, "File to write the words read to; - for standard output")
        ->type_name("")
        ->required();
  }
  if (command != R::cmdSignalTest) {
    flag(sub, "--empty-socket", options.emptySocket, "Nothing in the socket", kSocket);
  }
}

void addChipOptions(CLI::App& sub, R& options, tOptionTexts& texts) {
  valueOption(sub, "--chip", options.chipPath,
              "The chip's image file (default k5chip.bin; a missing file is an erased chip)",
              "PATH", kSocket);
  valueOption(sub, "--sense-vcc", texts.sensedVcc,
              "Supply the chip senses, for --measure-vcc (default 5000, 0-30000)", "MV", kSocket);
  valueOption(sub, "--memory-size", texts.memorySize,
              "Memory size in words [0x3A] (an existing chip's own; 1024 for a new chip)", "WORDS",
              kSettings);
  valueOption(sub, "--vcc", texts.vcc,
              "Fixed Vcc, configuration \"SETUP\" [0x20] (default 5000, 2200-5500)", "MV",
              kSettings);
  flag(sub, "--measure-vcc", options.settings.measureVcc,
       "Measure Vcc instead, configuration \"SETUPi\" [0x4A bit 0]", kSettings);
  valueOption(sub, "--vcc-window", texts.vccWindow,
              "Window of the measured Vcc [0x34, 0x30] (default and widest 2240-5460)", "LOW-HIGH",
              kSettings);
  valueOption(sub, "--vpp", texts.vpp, "VPP [0x28] (default 12000, 5000-13000)", "MV", kSettings);
  flag(sub, "--continuity", options.continuityFirst,
       "Run the continuity test first [parameter set's continuity flag]", kSettings);
}

void addDataOptions(CLI::App& sub, R::eCommand command, tOptionTexts& texts) {
  valueOption(sub, "--range", texts.range,
              "Word range of the job [job record's start, end] (default: the image's words, or "
              "the whole chip)",
              "FIRST-LAST", kSettings);
  valueOption(sub, "--areas", texts.areas, "Memory areas [0x46] (default main)", "main,info,lock",
              kSettings);
  if (command == R::cmdRead) return;
  valueOption(sub, "--info-data", texts.infoData,
              "Info data to program or compare [0x4E] (default 0xFFFFFFFF)", "VALUE", kSettings);
  valueOption(sub, "--lock-bits", texts.lockBits,
              "Lock bits to program or compare, low 5 used [0x52] (default 0xFF)", "VALUE",
              kSettings);
}

void addStepOptions(CLI::App& sub, R::eCommand command, R& options, tOptionTexts& texts) {
  if (command == R::cmdProgram) {
    valueOption(sub, "--page-size", texts.pageSize, "Page size in bytes [0x3E] (default 64)",
                "BYTES", kSettings);
    flag(sub, "--erase", options.erase,
         "Erase before programming [0x1C bit 1]; with --blank-check an erase action first",
         kSettings);
    flag(sub, "--no-verify", options.noVerify, "No verify action after the program", kSettings);
    flag(sub, "--verify-after", options.verifyAfter, "A verify action follows (the default)",
         kSettings);
  }
  if (command == R::cmdProgram || command == R::cmdErase) {
    flag(sub, "--blank-check", options.blankCheck, "Blank-check after erasing [0x1C bit 7]",
         kSettings);
  }
  if (command == R::cmdRead) {
    flag(sub, "--verify-after", options.verifyAfter, "Verify afterwards [0x1C bit 0]", kSettings);
  }
}

void addSignalTestOptions(CLI::App& sub, tOptionTexts& texts) {
  valueOption(sub, "--touch", texts.touch, "Pins the probe touches, e.g. 1-144 or 1-10,12", "PINS",
              kSocket);
  valueOption(sub, "--cancel-at", texts.cancelAt, "Cancel when the test selects this pin", "PIN",
              kSocket);
}

void buildApp(CLI::App& app, R& options, tOptionTexts& texts) {
  // Exactly one subcommand must be given; CLI11 refuses none or several.
  app.require_subcommand(1);
  app.get_formatter()->column_width(34);
  addRunnerOptions(app, options);
  app.set_version_flag("--version", kVersion, "Show the runner's version");
  for (const tCommand& c : kCommands) {
    CLI::App* sub = app.add_subcommand(c.name, c.help);
    const R::eCommand command = c.command;
    // The command is copied by value because c changes with each loop step. options.command is set
    // only by the subcommand that actually ran.
    sub->callback([&options, command] { options.command = command; });
    addRunnerOptions(*sub, options);
    addFileArguments(*sub, command, options);
    // These comparisons rely on eCommand's order: commands up to cmdErase get chip options, and
    // those up to cmdVerify get data options.
    if (command <= R::cmdErase) addChipOptions(*sub, options, texts);
    if (command <= R::cmdVerify) addDataOptions(*sub, command, texts);
    addStepOptions(*sub, command, options, texts);
    if (command == R::cmdSignalTest) addSignalTestOptions(*sub, texts);
  }
}

// Help and version go to standard output; one that cannot take them fails
// the run, and a stop signal gives them up as any line of the runner's.
int printedExit(const CLI::App& app, const CLI::ParseError& e) {
  std::ostringstream text;
  // app.exit writes the help or version text into the stream and returns its exit code; both
  // output streams go to the same text.
  const int code = app.exit(e, text, text);
  // An interrupted write gives the interrupted exit code. Any other write failure is reported and
  // fails the run.
  if (writeRunnerText(STDOUT_FILENO, text.str())) return code;
  if (errno == EINTR) return kExitInterrupted;
  sayLine(std::string("cannot write the ") +
          (dynamic_cast<const CLI::CallForVersion*>(&e) != nullptr ? "version" : "help") + ": " +
          std::strerror(errno));
  return kExitFailed;
}

}  // namespace

int readCommandLine(int argc, char** argv, R& options) {
  tOptionTexts& texts = options.texts;
  CLI::App app("Runs the Larkspur and Sorrel modules on the simulated Korvo 5 programmer.\n"
               "The chip lives in a file (--chip, default k5chip.bin in the current folder).",
               "k5run");
  buildApp(app, options, texts);
  std::vector<std::string> words;
  std::string error;
  // commandWords rejects or rewrites argv before CLI11 sees it, and its error becomes the refusal.
  if (!commandWords(app, std::vector<std::string>(argv, argv + argc), words, error)) {
    return refuse(error);
  }
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // A parse error with a success code is a help or version request, not a mistake.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return printedExit(app, e);
    // The words were checked; a refusal here is one the check does not know.
    return refuse(e.what());
  }
  // -1 tells the caller to go on with the parsed options.
  return -1;
}

const char* commandName(R::eCommand command) {
  for (const tCommand& c : kCommands) {
    if (c.command == command) return c.name;
  }
  // A command with no table entry gives an empty name.
  return "";
}
