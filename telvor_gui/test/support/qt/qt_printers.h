#pragma once
// Readable gtest output for Qt values: a failed EXPECT_EQ on QString or
// QStringList prints the texts instead of their bytes. Include it in tests
// that compare such values.

#include <ostream>

#include <QString>
#include <QStringList>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '{';
  for (int i = 0; i < texts.size(); ++i) {
    *out << (i == 0 ? "" : ", ") << '"' << texts[i].toStdString() << '"';
  }
  *out << '}';
}
