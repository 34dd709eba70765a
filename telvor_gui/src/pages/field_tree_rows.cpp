/*
 * Builds the small texts and rows of the field tree from plain values, each function working from
 * its arguments alone.
 */
#include "pages/field_tree_rows.h"

#include <QStringList>
#include <QTreeWidgetItem>
#include <cmath>

#include "core/shown_part.h"
#include "string/string_slice.h"

namespace field_tree {

QString notAvailable() {
  return QStringLiteral("N/A");
}

QString utf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

QString general6(double value) {
  return QString::number(value, 'g', 6);
}

QString fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

// Short lengths can need an exponent too: 0.00001 would read "1e-05" and becomes "0.00". Infinity
// and NaN keep the text of general6().
QString lengthText(double metres) {
  const QString general = general6(metres);
  return std::isfinite(metres) && general.contains(QLatin1Char('e')) ? fixed(metres, 2) : general;
}

QString formatText(const StringSlice& label) {
  return QStringLiteral("(%1 format)").arg(utf8(label));
}

QString sectionFormatText(telvor_gui::MessageFormat format, const StringSlice& label) {
  return format == telvor_gui::kMessageFormatNone ? QString() : formatText(label);
}

QString enumText(const QString& text, int32_t value) {
  return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

// Turns "the layout lacks this field" into an empty value, so a caller can pass the field's
// in-memory content without it being taken for a recorded false.
Some<bool> boolIf(bool present, bool value) {
  return present ? Some<bool>(value) : Some<bool>();
}

QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& label, const QString& value) {
  return new QTreeWidgetItem(parent, QStringList{label, value});
}

QString leftOutPrefix(size_t shown, size_t total) {
  return shown < total ? firstShownText(shown, total) + QStringLiteral(": ") : QString();
}

}  // namespace field_tree
