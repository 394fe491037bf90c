#ifndef OPTION_CHECKS_H
#define OPTION_CHECKS_H

#include <string>

#include "tRunFiles.h"
#include "tRunOptions.h"

// What the options ask, checked before any file is touched: the command on
// the module that carries it, options that need each other, and voltages
// inside what the chip takes. False with one line.
bool checkOptions(const tRunOptions& options, std::string& error);

// Neither standard output nor error may be the chip file or the image: false
// with the line, or with "" when standard error is one, where it would land.
bool checkStreams(const tRunOptions& options, const tRunFiles& files, std::string& error);

#endif
