/*
 * Splits a text in place and keeps the position only in the caller's cursor, so walks over
 * different texts can be interleaved.
 */
#include "text/strtok_r.h"

#include <cstring>

namespace kivo {

char* strtok_r(char* text, const char* delimiters, char** cursor) {
  if (!text)
    text = *cursor;
  if (!text)
    return nullptr;
  text += std::strspn(text, delimiters);
  if (*text == '\0') {
    *cursor = text;
    return nullptr;
  }
  char* token = text;
  text += std::strcspn(text, delimiters);
  if (*text == '\0') {
    *cursor = text;
  } else {
    *text = '\0';
    *cursor = text + 1;
  }
  return token;
}

}  // namespace kivo
