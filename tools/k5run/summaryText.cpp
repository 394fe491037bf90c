/*
 * Builds the summary text and the small number phrases that fill it; each function only returns a
 * string and writes nothing.
 */
#include "summaryText.h"

#include <cstdio>

#include "runnerLine.h"

std::string summaryText(const tSummaryLines& lines) {
  std::string text;
  for (const auto& line : lines) {
    char label[32];
    // The label and its colon are padded to 11 characters plus a space so the values line up; a
    // longer label pushes its value right, and snprintf cuts a label past 31 bytes.
    std::snprintf(label, sizeof label, "%-11s ", (line.first + ":").c_str());
    text += label + shownText(line.second) + "\n";
  }
  return text;
}

std::string hexText(std::uint32_t value, int digits) {
  char text[16];
  // The * width takes digits as a zero-padded minimum: (0x3FF, 4) gives 0x03FF, and a wider value
  // keeps all its digits.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string mvText(std::uint32_t low, std::uint32_t high) {
  return (low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high)) +
         " mV";
}

std::string countText(std::uint64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string continuityText(std::uint32_t connected, std::uint32_t total) {
  std::string verdict = "no verdict";
  // With total 0 neither verdict applies, so "0 of 0" stays "no verdict"; a partial count such as
  // 3 of 8 gets no verdict either.
  if (total != 0 && connected == total) verdict = "device connected";
  if (total != 0 && connected == 0) verdict = "socket empty";
  return std::to_string(connected) + " of " + std::to_string(total) + " pins connected: " + verdict;
}
