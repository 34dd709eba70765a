#pragma once
// Re-entrant in-place tokenizer with the POSIX strtok_r contract.

namespace kivo {

// Returns the next token of text (or, when text is null, of the text that
// cursor continues), skipping leading delimiter bytes. The byte ending the
// token is overwritten with NUL and the cursor left behind it (or at the
// end). Returns null, with the cursor at the end, when nothing is left; a
// null text with a null cursor also gives null.
char* strtok_r(char* text, const char* delimiters, char** cursor);

}  // namespace kivo
