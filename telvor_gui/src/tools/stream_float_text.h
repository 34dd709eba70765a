#pragma once
// The text a default QTextStream writes for a float, made without the
// stream: exports of tens of millions of numbers keep the stream's exact
// output (six significant digits, fixed or exponent form as printf's %g
// chooses them, halves rounded away from zero, no sign on a zero, "nan",
// "inf" and "-inf") at a small part of its cost.

#include <string>

// Appends the text of `value` to `text`.
void appendStreamFloat(std::string& text, float value);
