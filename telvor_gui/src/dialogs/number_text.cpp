#include "dialogs/number_text.h"

#include <cmath>
#include <limits>

#include <QString>

float floatFromText(const QString& text) {
  bool ok = false;
  const float value = text.toFloat(&ok);
  return ok && std::isfinite(value) ? value : 0.0f;
}

FiniteNumberValidator::FiniteNumberValidator(QObject* parent) : QValidator(parent) {}

QValidator::State FiniteNumberValidator::validate(QString& input, int&) const {
  bool ok = false;
  // toDouble gives infinity, not ok, for a number beyond the double range,
  // and 0, not ok, for a text that is no number at all.
  const double value = input.toDouble(&ok);
  if (!std::isfinite(value)) {
    return Invalid;
  }
  if (ok && std::fabs(value) > double(std::numeric_limits<float>::max())) {
    return Invalid;
  }
  return Acceptable;
}
