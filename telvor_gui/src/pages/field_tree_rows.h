#pragma once
// Small writers shared by the field tree and its section objects: the value
// texts of the field tree ("N/A", general and fixed numbers, "(%1 format)",
// "%1 (%2)" for enumerations) and the making of rows.
//
// GUI thread only; no state.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "messages/message_format.h"
#include "object/some.h"

class QTreeWidgetItem;
class StringSlice;

namespace field_tree {

// "N/A": a missing message or a field the decoded layout lacks.
QString notAvailable();
QString utf8(const StringSlice& text);
// At most 6 significant digits ("0.75", "1e+06").
QString general6(double value);
QString fixed(double value, int decimals);
// A length in metres: as general6 wherever that writes no exponent (every
// length an ordinary recording holds), else fixed with 2 decimals, as the
// Route page writes route lengths: "4992550.00", not "4.99255e+06".
QString lengthText(double metres);
// "(label format)".
QString formatText(const StringSlice& label);
// "(label format)" for a present layout value, empty for none.
QString sectionFormatText(telvor_gui::MessageFormat format, const StringSlice& label);
// "text (value)".
QString enumText(const QString& text, int32_t value);
// A bool that exists only when the layout carries the field.
Some<bool> boolIf(bool present, bool value);
// A new last child of `parent` with the label and value texts.
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& label,
                        const QString& value = notAvailable());
// What a row that lists only the first `shown` of `total` elements puts
// before its value: "first 1024 of 5000 shown: "; empty when every one is
// listed. The words come first: a value column of a tool-box page is
// about 260 pixels wide, and a value runs past it.
QString leftOutPrefix(size_t shown, size_t total);

}  // namespace field_tree
