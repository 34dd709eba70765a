#pragma once
// The text a default QTextStream writes for a float, made without the
// stream: exports of tens of millions of numbers keep the stream's exact
// output (six significant digits, fixed or exponent form as printf's %g
// chooses them, halves rounded away from zero, no sign on a zero, "nan",
// "inf" and "-inf") at a small part of its cost.

#include <cstddef>
#include <string>

// The longest text of a float: a sign, six digits, a point and "e-45".
constexpr size_t kMostStreamFloatChars = 16;

// Appends the text of `value` to `text`.
void appendStreamFloat(std::string& text, float value);
// Writes the text of `value` at `out`, which has room for
// kMostStreamFloatChars, and returns the end of it.
char* writeStreamFloat(char* out, float value);
