#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include "tRunOptions.h"

// Reads the command line into options, checked for form: the command, its
// options before or after it, their values (none empty; numbers as texts).
// Returns -1 when the run goes on; otherwise the exit code, after it printed
// the help, the version, or one line on standard error.
int readCommandLine(int argc, char** argv, tRunOptions& options);

// The options' numbers from their texts; false after one line on standard
// error. Only once standard output and error are known to be neither the
// chip nor the image, where that line would land.
bool convertValues(tRunOptions& options);

// The command as typed: "program", "no-continuity".
const char* commandName(tRunOptions::eCommand command);

#endif
