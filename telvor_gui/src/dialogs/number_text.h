#pragma once
// Numbers typed into the text fields of dialogs. A text that is not a
// number reads as 0, and so does one that names a number a float cannot
// hold ("nan", "inf", "1e39"): no field hands a non-finite value on.
// FiniteNumberValidator keeps such texts out of a line edit as they are
// typed or pasted, while any other text, numbers or not, stays allowed.

#include <QValidator>

class QString;

// The text as a float; 0 when it is not a number or not finite as a float.
float floatFromText(const QString& text);

class FiniteNumberValidator final : public QValidator {
 public:
  explicit FiniteNumberValidator(QObject* parent);
  // Invalid for a text that reads as a number but not as a finite float;
  // Acceptable otherwise.
  State validate(QString& input, int& position) const override;
};
