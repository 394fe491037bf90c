#ifndef COMMAND_LINE_H
#define COMMAND_LINE_H

#include "tRunFiles.h"
#include "tRunOptions.h"

// Reads the command line into options, checked for form: the command, its
// options before or after it, their values (none empty). Once the command
// is known its files are found, and standard output and error checked
// against them (tRunFiles::find) before any value is. Returns -1 when the run
// goes on; otherwise the exit code, after it printed the help, the version,
// or one line on standard error.
int readCommandLine(int argc, char** argv, tRunOptions& options, tRunFiles& files);

// The command as typed: "program", "no-continuity".
const char* commandName(tRunOptions::eCommand command);

#endif
