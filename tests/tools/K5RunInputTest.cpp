// k5run's command line, its refusals of bad input and the continuity test, as
// a user meets them.
#include <algorithm>

#include "k5runTestSupport.h"

namespace {

// Adds nothing to tK5RunTest; each test here starts k5run through the base's run and judges only
// its exit code, its standard output and error, its summary fields and the files left in the test
// folder.
class K5RunInput : public tK5RunTest {};

// The summary's module line for a module beside the runner.
std::string moduleLine(const std::string& module) {
  // The modules are expected in the same folder as the runner, so the folder is the runner's path
  // cut at its last slash; with no slash, rfind gives npos and substr keeps the whole path.
  const std::string runner = LS_K5RUN_PATH;
  // Only the exact name "sorrel" maps to Sorrel; every other argument, including a path, is named
  // Larkspur.
  const std::string name = module == "sorrel" ? "Sorrel" : "Larkspur";
  // With a runner at /b/bin/k5run, moduleLine("sorrel") gives "Sorrel (/b/bin/libsorrel.so)".
  return name + " (" + runner.substr(0, runner.rfind('/')) + "/lib" + module + ".so)";
}

TEST_F(K5RunInput, HelpNamesEveryCommandAndExitsZero) {
  const tRunResult r = run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> commands;
  bool inList = false;
  // inList never turns off once "Subcommands:" is seen, so any later indented line would also be
  // taken; since the expected list is compared exactly, such a line would fail the test.
  for (const std::string& line : r.outLines()) {
    if (line == "Subcommands:") {
      inList = true;
    } else if (inList && line.size() > 2 && line[0] == ' ') {
      // The command is the text from column 2 up to the next space: "  erase  ..." gives "erase";
      // a line with no further space makes find return npos and the whole rest of the line is
      // taken.
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  // Vector equality also checks order, so the help must list the commands in exactly this order,
  // with none added.
  EXPECT_EQ(commands, (std::vector<std::string>{"program", "read", "verify", "blank", "erase",
                                                "continuity", "no-continuity", "signaltest"}));
}

// Each command's help lists the runner's options with its own, asked after
// the command or before it.
TEST_F(K5RunInput, EachCommandsHelpListsTheRunnersOptions) {
  // The entries each command's "Options:" group must hold, in this order; short and long names
  // stay joined as they appear in column 2.
  const std::vector<std::string> runners = {"-h,--help", "--module", "-v,--verbose"};
  for (const char* command : {"program", "read", "verify", "blank", "erase", "continuity",
                              "no-continuity", "signaltest"}) {
    // Help is asked twice: after the command with the long name, and with a runner flag before the
    // command and the short name, so both positions of -h and --help are covered.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"},
          std::vector<std::string>{"--verbose", command, "-h"}}) {
      SCOPED_TRACE(testing::PrintToString(args));
      const tRunResult r = run(args);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.err, "");
      const std::vector<std::string> lines = r.outLines();
      ASSERT_GE(lines.size(), 2u);
      // rfind with position 0 tests for a prefix: it returns 0 only if the second output line
      // starts with the usage text, so words after "[OPTIONS]" may vary.
      EXPECT_EQ(lines[1].rfind("Usage: k5run " + std::string(command) + " [OPTIONS]", 0), 0u)
          << lines[1];
      // The option names of the group "Options:", up to the blank line after it.
      std::vector<std::string> listed;
      auto at = std::find(lines.begin(), lines.end(), "Options:");
      // If "Options:" is missing, at stays at end and the loop does not run; listed is then empty
      // and the comparison fails instead of reading past the end.
      for (at = at == lines.end() ? at : at + 1; at != lines.end() && !at->empty(); ++at) {
        // Same cut as in the help test: from column 2 to the next space, so "  --module TEXT ..."
        // gives "--module".
        listed.push_back(at->substr(2, at->find(' ', 2) - 2));
      }
      EXPECT_EQ(listed, runners);
    }
  }
}

// The command lines BadInputExitsTwoWithOneLineAndWritesNothing refuses, each with its line.
struct tBadInput {
  // Shown by SCOPED_TRACE so a failure names its case.
  const char* name;
  // Passed to run as they stand; an empty vector is a run with no arguments.
  std::vector<std::string> args;
  // The whole standard error expected, as its one line.
  std::string line;
};
// Some lines follow from the arguments: in "--chip blank" the option takes "blank" as its value,
// so no command is left; range 0-1024 ends at 0x400, one past the last of 1024 words (0x3FF);
// range 0x10-0x1F is 16 words, 32 bytes, too small for image.bin's 2048; words 0x8000-0xBFFF are
// bytes 0x8000*2 = 0x10000 through 0xBFFF*2+1 = 0x17FFF.
const tBadInput kBadInput[] = {
    {"no command", {}, "k5run: no command given (see k5run --help)"},
    {"options but no command",
     {"--chip", "chip.bin", "-v"},
     "k5run: no command given (see k5run --help)"},
    {"unknown option and its value before the command",
     {"--bogus", "5", "blank"},
     "k5run: unknown option --bogus (see k5run --help)"},
    {"help of an unknown command",
     {"frobnicate", "--help"},
     "k5run: unknown command 'frobnicate' (see k5run --help)"},
    {"program without IMAGE",
     {"program", "--chip", "chip.bin"},
     "k5run: program needs IMAGE (see k5run program --help)"},
    {"read without OUT",
     {"--chip", "chip.bin", "read"},
     "k5run: read needs OUT (see k5run read --help)"},
    {"flag given a value",
     {"program", "image.bin", "--chip", "chip.bin", "--erase=yes"},
     "k5run: --erase takes no value"},
    {"flag given a value before the command",
     {"-v=1", "blank", "--chip", "chip.bin"},
     "k5run: -v takes no value"},
    {"option given twice",
     {"blank", "--chip", "chip.bin", "--chip=out.bin"},
     "k5run: --chip is given twice"},
    {"flag given twice",
     {"program", "image.bin", "--chip", "chip.bin", "--erase", "--erase"},
     "k5run: --erase is given twice"},
    {"flag before and after the command, by both its names",
     {"-v", "blank", "--chip", "chip.bin", "--verbose"},
     "k5run: --verbose is given twice"},
    {"help given a value", {"--help=x"}, "k5run: --help takes no value"},
    {"help of a command given a value",
     {"blank", "-h=1", "--chip", "chip.bin"},
     "k5run: -h takes no value"},
    {"version given a value", {"--version=x"}, "k5run: --version takes no value"},
    {"option before and after the command",
     {"--range", "0-5", "read", "out.bin", "--chip", "chip.bin", "--range", "0-5"},
     "k5run: --range is given twice"},
    {"unknown command", {"frobnicate"}, "k5run: unknown command 'frobnicate' (see k5run --help)"},
    {"unknown option",
     {"read", "out.bin", "--chip", "chip.bin", "--bogus"},
     "k5run: unknown option --bogus (see k5run read --help)"},
    {"option of another command",
     {"read", "out.bin", "--chip", "chip.bin", "--erase"},
     "k5run: --erase is not an option of read (see k5run read --help)"},
    {"missing image",
     {"program", "missing.bin", "--chip", "chip.bin"},
     "k5run: cannot read image missing.bin: No such file or directory"},
    {"image that is a folder",
     {"verify", "adir", "--chip", "chip.bin"},
     "k5run: cannot read image adir: it is a folder"},
    {"image larger than the range",
     {"program", "image.bin", "--chip", "chip.bin", "--range", "0x10-0x1F"},
     "k5run: image.bin: image of 2048 bytes is larger than the selected range 0x0010-0x001F "
     "(32 bytes)"},
    {"image larger than the chip",
     {"program", "big.bin", "--chip", "chip.bin"},
     "k5run: big.bin: image of 4096 bytes is larger than the chip (1024 words, 2048 bytes)"},
    {"range beyond the chip",
     {"read", "out.bin", "--chip", "chip.bin", "--range", "0-1024"},
     "k5run: range 0x0000-0x0400 does not fit a chip of 1024 words (0x0000-0x03FF)"},
    {"range backwards",
     {"read", "out.bin", "--chip", "chip.bin", "--range", "9-2"},
     "k5run: --range: 9-2 ends before it starts"},
    {"vcc window backwards",
     {"verify", "image.bin", "--chip", "chip.bin", "--measure-vcc", "--vcc-window", "5000-3000"},
     "k5run: --vcc-window: 5000-3000 ends before it starts"},
    {"malformed chip file",
     {"read", "out.bin", "--chip", "garbage.bin"},
     "k5run: chip image garbage.bin: not a chip image (wrong magic)"},
    {"truncated chip file",
     {"verify", "image.bin", "--chip", "short.bin"},
     "k5run: chip image short.bin: truncated: 30 bytes where 2072 belong"},
    {"empty chip file",
     {"erase", "--chip", "empty.bin"},
     "k5run: chip file empty.bin is empty, no chip image: remove it to start with an erased "
     "chip"},
    {"chip file that is a folder",
     {"read", "out.bin", "--chip", "adir"},
     "k5run: chip file adir is a folder"},
    {"chip file that is a folder, for a command that writes it",
     {"erase", "--chip", "adir"},
     "k5run: chip file adir is a folder"},
    {"module that is no module",
     {"--module", "./notamodule.so", "read", "out.bin", "--chip", "chip.bin"},
     "k5run: cannot load module ./notamodule.so: ./notamodule.so: file too short"},
    {"missing module",
     {"--module", "./none.so", "program", "image.bin", "--chip", "chip.bin"},
     "k5run: cannot load module ./none.so: ./none.so: cannot open shared object file: No such "
     "file or directory"},
    {"missing module without a slash",
     {"--module", "none.so", "program", "image.bin", "--chip", "chip.bin"},
     "k5run: cannot load module ./none.so: ./none.so: cannot open shared object file: No such "
     "file or directory"},
    {"program past 16-bit byte addresses",
     {"program", "image.bin", "--chip", "big.chip", "--memory-size", "0x10000", "--range",
      "0x8000-0xBFFF"},
     "k5run: program counts byte addresses in 16 bits: words 0x8000-0xBFFF are bytes "
     "0x10000-0x17FFF, past 0xFFFF (program reaches words 0x0000-0x7FFF)"},
    {"program across the 16-bit byte limit",
     {"program", "image.bin", "--chip", "big.chip", "--memory-size", "0x10000", "--range",
      "0x7C00-0x83FF"},
     "k5run: program counts byte addresses in 16 bits: words 0x7C00-0x83FF are bytes "
     "0xF800-0x107FF, past 0xFFFF (program reaches words 0x0000-0x7FFF)"},
    {"option of another command with its value",
     {"blank", "--chip", "chip.bin", "--range", "0-5"},
     "k5run: --range is not an option of blank (see k5run blank --help)"},
    {"option of another command before the command",
     {"--cancel-at", "5", "read", "out.bin", "--chip", "chip.bin"},
     "k5run: --cancel-at is not an option of read (see k5run read --help)"},
    {"argument the command does not take",
     {"blank", "--chip", "chip.bin", "extra"},
     "k5run: unexpected argument 'extra' for blank (see k5run blank --help)"},
    {"chip option without its value", {"blank", "--chip"}, "k5run: --chip needs a value"},
    {"chip option before the command without its value",
     {"--chip", "blank"},
     "k5run: no command given (see k5run --help)"},
    {"chip option followed by an option", {"--chip", "-v", "blank"}, "k5run: --chip needs a value"},
    {"bad number",
     {"program", "image.bin", "--chip", "chip.bin", "--vcc", "5V"},
     "k5run: --vcc: '5V' is not a number from 0 to 30000"},
    {"negative number",
     {"program", "image.bin", "--chip", "chip.bin", "--vcc", "-1"},
     "k5run: --vcc: '-1' is not a number from 0 to 30000"},
    {"negative memory size before the command",
     {"--memory-size", "-5", "blank", "--chip", "chip.bin"},
     "k5run: --memory-size: '-5' is not a number from 1 to 65536"},
    {"page size not a power of two",
     {"program", "image.bin", "--chip", "chip.bin", "--page-size", "48"},
     "k5run: --page-size: '48' is not a power of two from 1 to 256"},
    {"unknown area",
     {"verify", "image.bin", "--chip", "chip.bin", "--areas", "main,eeprom"},
     "k5run: --areas: 'main,eeprom' is not a list of main, info and lock"},
    {"verify and no verify",
     {"program", "image.bin", "--chip", "chip.bin", "--verify-after", "--no-verify"},
     "k5run: --no-verify: program verifies unless told not to; leave out --verify-after"},
    {"blank check without erase",
     {"program", "image.bin", "--chip", "chip.bin", "--blank-check"},
     "k5run: --blank-check: the blank check follows an erase; add --erase"},
    {"output in a missing folder",
     {"read", "nofolder/out.bin", "--chip", "chip.bin"},
     "k5run: cannot write nofolder/out.bin: folder nofolder: No such file or directory"},
    {"output is the chip file",
     {"read", "./chip.bin", "--chip", "chip.bin"},
     "k5run: cannot write ./chip.bin: it is the chip file"},
    {"output is a folder",
     {"read", "adir", "--chip", "chip.bin"},
     "k5run: cannot write adir: it is a folder"},
    {"pin outside the socket",
     {"signaltest", "--touch", "1-145"},
     "k5run: --touch: '1-145' is not a list of pins and ranges within 1-144"},
    {"cancel at no pin",
     {"signaltest", "--cancel-at", "0"},
     "k5run: --cancel-at: '0' is not a number from 1 to 144"},
    {"empty chip path", {"blank", "--chip", ""}, "k5run: --chip: the value is empty"},
    {"empty chip path after =", {"blank", "--chip="}, "k5run: --chip: the value is empty"},
    {"empty OUT", {"read", "", "--chip", "chip.bin"}, "k5run: OUT: the file name is empty"},
    {"empty IMAGE", {"program", "", "--chip", "chip.bin"}, "k5run: IMAGE: the file name is empty"},
    {"empty range",
     {"read", "out.bin", "--chip", "chip.bin", "--range", ""},
     "k5run: --range: the value is empty"},
    {"empty memory size",
     {"--memory-size", "", "blank", "--chip", "chip.bin"},
     "k5run: --memory-size: the value is empty"},
    {"empty pin list", {"signaltest", "--touch", ""}, "k5run: --touch: the value is empty"},
    {"empty module", {"--module", "", "continuity"}, "k5run: --module: the value is empty"},
    {"read with the chip in a missing folder",
     {"read", "out.bin", "--chip", "missing/c.bin"},
     "k5run: chip file missing/c.bin: folder missing: No such file or directory"},
    {"verify with the chip in a missing folder",
     {"verify", "image.bin", "--chip", "missing/c.bin"},
     "k5run: chip file missing/c.bin: folder missing: No such file or directory"},
    {"blank check with the chip in a missing folder",
     {"blank", "--chip", "missing/c.bin"},
     "k5run: chip file missing/c.bin: folder missing: No such file or directory"},
    {"erase with the chip in a missing folder",
     {"erase", "--chip", "missing/c.bin"},
     "k5run: chip file missing/c.bin: folder missing: No such file or directory"},
    {"program with the chip in a missing folder",
     {"program", "image.bin", "--chip", "missing/c.bin"},
     "k5run: chip file missing/c.bin: folder missing: No such file or directory"},
    {"option after --",
     {"blank", "--chip", "chip.bin", "--", "--chip"},
     "k5run: unexpected argument '--chip' for blank (see k5run blank --help)"},
};

// Every refusal: exit 2, one line on standard error, nothing on standard
// output, and no file written, changed or left behind.
TEST_F(K5RunInput, BadInputExitsTwoWithOneLineAndWritesNothing) {
  writeChipFile("chip.bin", 1024);
  // out.bin already exists with known content, so a refused read that opened or truncated its OUT
  // would show up as changed bytes.
  const std::vector<unsigned char> out = imagePattern(100, 9);
  writeBytes(path("out.bin"), out);
  writeBytes(path("image.bin"), imagePattern(2048));
  writeBytes(path("big.bin"), imagePattern(4096));
  // garbage.bin has the 2072 bytes the truncated case names as a full chip file, so its refusal
  // can only come from its content, not its size.
  writeBytes(path("garbage.bin"), std::vector<unsigned char>(2072, 0x41));
  std::vector<unsigned char> chip = fileBytes(path("chip.bin"));
  // short.bin keeps the first 30 bytes of a real chip file, which the "truncated" case expects to
  // see reported as 30 of 2072 bytes.
  writeBytes(path("short.bin"), std::vector<unsigned char>(chip.begin(), chip.begin() + 30));
  writeBytes(path("empty.bin"), {});
  // Three bytes that are no shared object, which the loader refuses as too short.
  writeBytes(path("notamodule.so"), {'n', 'o', '\n'});
  // adir serves the cases where IMAGE, OUT or the chip file is a folder.
  ASSERT_EQ(::mkdir(path("adir").c_str(), 0755), 0);
  // Taken after all setup, so any file a refused run creates, renames or removes changes the set.
  const std::set<std::string> before = folderEntries(mFolder);

  // The folder is shared by all cases, so a file one case left behind also fails every case after
  // it, and SCOPED_TRACE names each of them.
  for (const auto& c : kBadInput) {
    SCOPED_TRACE(c.name);
    const tRunResult r = run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(r.out, "");
    // Compared byte by byte, since a refused run that rewrote the chip file with the same name
    // would leave the entries unchanged.
    EXPECT_EQ(fileBytes(path("chip.bin")), chip);
    EXPECT_EQ(fileBytes(path("out.bin")), out);
    EXPECT_EQ(folderEntries(mFolder), before);
  }
}

// Each module runs only the commands it carries; anything else is refused
// before the module is loaded, with the command to use, whether the module
// is named or given by its path.
TEST_F(K5RunInput, ACommandRunsOnlyOnTheModuleThatCarriesIt) {
  writeChipFile("chip.bin", 1024);
  writeBytes(path("image.bin"), imagePattern(2048));
  const std::vector<unsigned char> chip = fileBytes(path("chip.bin"));
  const std::set<std::string> before = folderEntries(mFolder);
  const std::string runner = LS_K5RUN_PATH;
  const std::string folder = runner.substr(0, runner.rfind('/'));
  // The commands Sorrel must refuse, each with the argument it needs, so the refusal comes from
  // the module and not from a missing IMAGE or OUT.
  const std::vector<std::vector<std::string>> sorrelLacks = {
      {"program", "image.bin"}, {"read", "out.bin"}, {"verify", "image.bin"}, {"blank"}, {"erase"}};
  // The module is given once by name and once by the path of its library in the runner's folder;
  // both must give the same refusal.
  for (const std::string& sorrel : {std::string("sorrel"), folder + "/libsorrel.so"}) {
    // args is taken by value because the loop adds the module and chip options to it.
    for (std::vector<std::string> args : sorrelLacks) {
      SCOPED_TRACE(sorrel + " " + args[0]);
      const std::string command = args[0];
      // --module goes before the command, where runner options are accepted.
      args.insert(args.begin(), {"--module", sorrel});
      args.insert(args.end(), {"--chip", "chip.bin"});
      const tRunResult r = run(args);
      EXPECT_EQ(r.exitCode, 2);
      // The line names the module that has the command and the command line to use instead.
      EXPECT_EQ(r.errLines(), std::vector<std::string>{"k5run: Sorrel has no " + command +
                                                       " command; Larkspur has: k5run " + command});
      EXPECT_EQ(r.out, "");
    }
  }
  for (const std::string& larkspur : {std::string("larkspur"), folder + "/liblarkspur.so"}) {
    SCOPED_TRACE(larkspur);
    // --touch 1-144 is within the socket, so the refusal can only be that Larkspur lacks
    // signaltest.
    const tRunResult r = run({"--module", larkspur, "signaltest", "--touch", "1-144"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errLines(), std::vector<std::string>{
                                "k5run: Larkspur has no signaltest command; Sorrel has: k5run "
                                "signaltest"});
    EXPECT_EQ(r.out, "");
  }
  // Checked once after all the refused runs: none may change the chip file or the folder.
  EXPECT_EQ(fileBytes(path("chip.bin")), chip);
  EXPECT_EQ(folderEntries(mFolder), before);
}

// A module file given without a slash is that file, not a name for the
// library search; the summary names it by its path.
TEST_F(K5RunInput, AModuleFileInTheCurrentFolderIsLoaded) {
  const std::string runner = LS_K5RUN_PATH;
  const std::string larkspur = runner.substr(0, runner.rfind('/')) + "/liblarkspur.so";
  // The link is made in the test folder under the bare name the run is given, so loading can only
  // find it as that file and not through a library search.
  ASSERT_EQ(::symlink(larkspur.c_str(), path("mine.so").c_str()), 0);
  const tRunResult r = run({"--module", "mine.so", "continuity"});
  EXPECT_EQ(r.exitCode, 0) << r.described();
  // The summary shows the bare name with "./" before it, as the refusals of none.so in the
  // bad-input table also do.
  EXPECT_EQ(r.summary("module"), "Larkspur (./mine.so)");
  EXPECT_EQ(r.lastLine(), "k5run: ok");
}

// Voltages outside what the chip model states it takes are refused before
// anything is powered: one line with the range, no module message, no
// violation. The ranges' own edges run.
TEST_F(K5RunInput, VoltagesOutsideTheChipsRangesAreRefused) {
  writeBytes(path("image.bin"), imagePattern(2048));
  // Short name for the chip model whose voltage limits the cases use.
  typedef cK5HoltekChip C;
  const auto mv = [](unsigned int v) { return std::to_string(v); };
  // The expected lines hardcode the ranges, so mv(C::kVccMinMv - 1) must print 2199 and
  // mv(C::kVccMaxMv + 1) 5501; a change to the model's constants fails these cases until the
  // strings follow.
  const std::string vcc = "mV is outside the chip's operating Vcc 2200-5500 mV";
  const std::string vpp = "mV is outside the chip's VPP range 5000-13000 mV";
  // A window fails if either end falls outside 2240-5460: 2200-5000 starts 40 below, 3000-5500
  // ends 40 above.
  const std::string window = "mV reaches outside the chip's measured-Vcc window 2240-5460 mV";
  const struct {
    std::vector<std::string> options;
    std::string line;
  } cases[] = {
      {{"--vcc", mv(C::kVccMinMv - 1)}, "k5run: --vcc: 2199 " + vcc},
      {{"--vcc", mv(C::kVccMaxMv + 1)}, "k5run: --vcc: 5501 " + vcc},
      {{"--vcc", "0"}, "k5run: --vcc: 0 " + vcc},
      {{"--vcc", "1"}, "k5run: --vcc: 1 " + vcc},
      {{"--vcc", "7000"}, "k5run: --vcc: 7000 " + vcc},
      {{"--vpp", "0"}, "k5run: --vpp: 0 " + vpp},
      {{"--vpp", mv(C::kVppMinMv - 1)}, "k5run: --vpp: 4999 " + vpp},
      {{"--vpp", mv(C::kVppMaxMv + 1)}, "k5run: --vpp: 13001 " + vpp},
      {{"--vpp", "30000"}, "k5run: --vpp: 30000 " + vpp},
      {{"--measure-vcc", "--vcc-window", "2200-5000"}, "k5run: --vcc-window: 2200-5000 " + window},
      {{"--measure-vcc", "--vcc-window", "3000-5500"}, "k5run: --vcc-window: 3000-5500 " + window},
  };
  // Both commands that take these voltages are run with every case.
  for (const char* command : {"program", "verify"}) {
    for (const auto& c : cases) {
      std::vector<std::string> args = {command, "image.bin"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      SCOPED_TRACE(testing::PrintToString(args));
      const tRunResult r = run(args);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.errLines(), std::vector<std::string>{c.line});
      EXPECT_EQ(r.out, "");
      // A refused run must not leave k5chip.bin in the folder.
      EXPECT_FALSE(fileExists(path("k5chip.bin")));
    }
  }
  // Every value at its lowest allowed edge: Vcc and VPP at their minimums, the window starting at
  // kMeasuredVccMinMv, and a sensed 2250 mV inside 2240-3000, so the run passes.
  const tRunResult low = run({"program", "image.bin", "--vcc", mv(C::kVccMinMv), "--vpp",
                              mv(C::kVppMinMv), "--measure-vcc", "--sense-vcc", "2250",
                              "--vcc-window", mv(C::kMeasuredVccMinMv) + "-3000"});
  EXPECT_EQ(low.exitCode, 0) << low.out << low.err;
  const tRunResult high =
      run({"verify", "image.bin", "--vcc", mv(C::kVccMaxMv), "--vpp", mv(C::kVppMaxMv)});
  EXPECT_EQ(high.exitCode, 0) << high.out << high.err;
  // At the top edges the summary must carry no violation line.
  EXPECT_EQ(high.summary("violation"), "");
}

// The two continuity commands with either module, on a socket with the chip
// and on an empty one. Neither touches a chip file.
TEST_F(K5RunInput, ContinuityGivesTheVerdictOfTheSocket) {
  // Each verdict counts the 8 pins; the command decides which of the two is success.
  const std::string connected = "8 of 8 pins connected: device connected";
  const std::string empty = "0 of 8 pins connected: socket empty";
  const struct {
    const char* command;
    bool emptySocket;
    // 1 when the socket contradicts the command: continuity on an empty socket, or no-continuity
    // with a device present.
    int exitCode;
    std::string verdict;
    // The exact lines on standard error; a failing case adds the module's error line after the
    // first.
    std::vector<std::string> shown;
  } cases[] = {
      {"continuity", false, 0, connected, {"module: Doing Continuity Test"}},
      {"continuity",
       true,
       1,
       empty,
       {"module: Doing Continuity Test", "module: Continuity Test error : device not connected"}},
      {"no-continuity", true, 0, empty, {"module: Doing Continuity Test"}},
      {"no-continuity",
       false,
       1,
       connected,
       {"module: Doing Continuity Test", "module: Continuity Test error : device is connected"}},
  };
  for (const char* module : {"larkspur", "sorrel"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(module) + " " + c.command + (c.emptySocket ? " empty" : ""));
      std::vector<std::string> args = {"--module", module, c.command};
      // Without --empty-socket the socket has the chip in it.
      if (c.emptySocket) args.push_back("--empty-socket");
      const tRunResult r = run(args);
      EXPECT_EQ(r.exitCode, c.exitCode);
      // The summary must name the module and the library path moduleLine builds from the runner's
      // folder.
      EXPECT_EQ(r.summary("module"), moduleLine(module));
      EXPECT_EQ(r.summaryAll("action"), std::vector<std::string>{c.command});
      // The result field and last line follow the exit code alone: 0 gives "ok", 1 gives "failed".
      EXPECT_EQ(r.summary("result"), c.exitCode == 0 ? "ok" : "failed");
      EXPECT_EQ(r.summary("continuity"), c.verdict);
      EXPECT_EQ(r.errLines(), c.shown);
      EXPECT_EQ(r.lastLine(), c.exitCode == 0 ? "k5run: ok" : "k5run: failed");
      // Continuity never needs a chip file, so none may be created.
      EXPECT_FALSE(fileExists(path("k5chip.bin")));
    }
  }
}

// Developer messages and the modules' diagnostic lines only with --verbose;
// the rest of what is shown stays the same.
TEST_F(K5RunInput, VerboseAddsDeveloperMessagesAndDiagnosticLines) {
  const tRunResult quiet = run({"continuity"});
  const tRunResult verbose = run({"continuity", "--verbose"});
  ASSERT_EQ(quiet.exitCode, 0);
  ASSERT_EQ(verbose.exitCode, 0);
  std::vector<std::string> rest;
  unsigned int diagnostic = 0;
  bool loaded = false;
  // Each verbose line is sorted by prefix: "PIDBG: " lines are counted, "developer: " lines are
  // dropped after looking for the FPGA load line, and every other line must match the quiet run's.
  for (const std::string& line : verbose.errLines()) {
    if (line.rfind("PIDBG: ", 0) == 0) {
      ++diagnostic;
    } else if (line.rfind("developer: ", 0) == 0) {
      loaded = loaded || line == "developer: LoadFPGAs with HDW_CONTINUITY Ok.";
    } else {
      rest.push_back(line);
    }
  }
  // Compared in order, so verbose may add lines but not change, reorder or remove the others.
  EXPECT_EQ(rest, quiet.errLines());
  EXPECT_TRUE(loaded);
  EXPECT_GT(diagnostic, 0u);
  // The quiet check uses the prefix without its colon and space, so it refuses more lines than the
  // verbose count takes.
  for (const std::string& line : quiet.errLines())
    EXPECT_EQ(line.rfind("PIDBG", 0), std::string::npos);
}

}  // namespace
