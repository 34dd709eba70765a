#include "time/parse_duration.h"

#include <cstdlib>

// GCC 12 reports a false maybe-uninitialized inside <regex>'s own
// std::function members when optimising with sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace kivo {

namespace {

// Each unit group is optional, so a search always matches at the first
// character: text that does not start with a duration yields an empty match.
const std::regex& durationPattern() {
  static const std::regex pattern(
      "(([0-9]*[.])?[0-9]+d)?(([0-9]*[.])?[0-9]+h)?(([0-9]*[.])?[0-9]+m)?(([0-9]*[.])?[0-9]+s)?");
  return pattern;
}

double groupValue(const std::cmatch& match, int group) {
  if (!match[group].matched)
    return 0.0;
  // atof stops at the unit letter.
  return std::atof(match[group].str().c_str());
}

}  // namespace

int64_t parseDuration(const char* text) {
  if (!text)
    return 0;
  std::cmatch match;
  if (!std::regex_search(text, match, durationPattern()))
    return 0;
  const double days = groupValue(match, 1);
  const double hours = groupValue(match, 3);
  const double minutes = groupValue(match, 5);
  const double seconds = groupValue(match, 7);
  const double ns = ((days * 24 + hours) * 3600 + minutes * 60 + seconds) * 1e9;
  // A double at or beyond 2^63 does not convert to int64.
  if (!(ns < 9223372036854775808.0))
    return INT64_MAX;
  return int64_t(ns);
}

}  // namespace kivo
