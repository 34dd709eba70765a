/*
 * Finds the first underscore, then walks back from it over letters and digits to cut out the id.
 */
#include "tools/robot_id.h"

namespace quor {
namespace {

bool isAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

StringSlice robotIdFromBagFileName(const StringSlice& fileName) {
  const kivo::Range underscore = fileName.find(0, "_");
  if (!underscore.found() || underscore.location == 0) {
    return StringSlice();
  }
  int start = underscore.location;
  // In "x-AB12_1.bag" `start` goes from 6 back to 2, which gives "AB12".
  while (start > 0 && isAsciiLetterOrDigit(fileName.data()[start - 1])) {
    --start;
  }
  return fileName.substring(start, underscore.location - start);
}

}  // namespace quor
