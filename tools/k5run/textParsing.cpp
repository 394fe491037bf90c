/*
 * Parses the numbers users type. parseNumber reads one decimal or 0x-hex value up to a bound, and
 * twoNumbers splits a text on its first dash. parseRange and rangeBackwards share that split, one
 * to accept a range and the other to tell a reversed one apart. parseNumberList combines listParts
 * and parseRange into an ordered list without repeats.
 */
#include "textParsing.h"

#include <algorithm>
#include <cctype>

namespace {

std::string trimmed(const std::string& text) {
  std::string::size_type b = 0;
  std::string::size_type e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // An all-space text gives an empty string, which parseNumber then refuses.
  return text.substr(b, e - b);
}

// The two numbers of "FIRST-LAST", or one number as both; in either order.
bool twoNumbers(const std::string& text, std::uint64_t max, std::uint32_t& a, std::uint32_t& b) {
  const std::string::size_type dash = text.find('-');
  // With no dash the same text is parsed twice, so "7" gives a = b = 7.
  if (dash == std::string::npos) return parseNumber(text, max, a) && parseNumber(text, max, b);
  // Only the first dash splits, so in "1-2-3" the second part "2-3" fails parseNumber; for the
  // same reason no number can be negative.
  return parseNumber(text.substr(0, dash), max, a) && parseNumber(text.substr(dash + 1), max, b);
}

}  // namespace

bool parseNumber(const std::string& input, std::uint64_t max, std::uint32_t& value) {
  const std::string text = trimmed(input);
  unsigned base = 10;
  std::string::size_type at = 0;
  // The size > 2 test makes a bare "0x" fail on the digit 'x' in base 10 rather than as an empty
  // hex number.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  }
  if (at >= text.size()) return false;
  std::uint64_t result = 0;
  for (; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    unsigned digit = 0;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = static_cast<unsigned>(std::tolower(c) - 'a' + 10);
    } else {
      return false;
    }
    result = result * base + digit;
    // Checking after each digit keeps result far from uint64 overflow: it is at most 0xFFFFFFFF
    // before the multiply, so it stays under 2^36 after it.
    if (result > max || result > 0xFFFFFFFFu) return false;
  }
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool parseRange(const std::string& text, std::uint64_t max, std::uint32_t& first,
                std::uint32_t& last) {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  // A reversed range such as "10-3" fails here; rangeBackwards lets the caller tell that case
  // apart from a malformed one.
  if (!twoNumbers(text, max, a, b) || a > b) return false;
  first = a;
  last = b;
  return true;
}

bool rangeBackwards(const std::string& text, std::uint64_t max) {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  return twoNumbers(text, max, a, b) && a > b;
}

std::vector<std::string> listParts(const std::string& text) {
  // Starting with one empty part makes "" give one empty part and "a," give two, the last one
  // empty; empty parts then fail parseNumber.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == ',') parts.emplace_back();
    if (c != ',') parts.back() += c;
  }
  return parts;
}

bool parseNumberList(const std::string& text, std::uint32_t low, std::uint32_t high,
                     std::vector<std::uint32_t>& values) {
  std::vector<std::uint32_t> result;
  for (const std::string& part : listParts(text)) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // high is the parse bound, so values above it fail inside parseRange; low is tested only
    // against first, which is enough since last >= first.
    if (!parseRange(part, high, first, last) || first < low) return false;
    for (std::uint32_t v = first; v <= last; ++v) {
      // The linear find keeps the first-seen order: "3,1-4" gives 3, 1, 2, 4.
      if (std::find(result.begin(), result.end(), v) == result.end()) result.push_back(v);
    }
  }
  // values is assigned only on success, so a failed parse leaves the caller's list as it was.
  values = result;
  return true;
}
