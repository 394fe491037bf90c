#ifndef RUNNER_LINE_H
#define RUNNER_LINE_H

#include <string>

// The runner's exit codes.
const int kExitOk = 0;
const int kExitFailed = 1;       // the run failed, or its output could not be written
const int kExitBadInput = 2;     // refused before anything ran
const int kExitInterrupted = 3;  // a stop signal

// A text as the runner shows it: control characters (a newline in a file
// name, say) written as escapes, so that every line stays one line.
std::string shownText(const std::string& text);

// The runner's own text (a line, the progress, the summary, the help) onto
// fd: given up at the first stop signal, which leaves what fd took at once.
bool writeRunnerText(int fd, const std::string& text);

// "k5run: " + the text, shown, as one line on standard error.
void sayLine(const std::string& text);

// A refusal before anything ran: its line, and the exit code.
int refuse(const std::string& text, int code = kExitBadInput);

// For a check that refuses: the text as its error, and false.
bool refusal(std::string& error, const std::string& text);

// For a call that failed: "<what>: <errno's text>" as the error, errno kept, and false.
bool failedWith(std::string& error, const std::string& what);

#endif
