#pragma once
// BlockFileOutput: a text file written in blocks of about a megabyte to a
// temporary file beside the target, which replaces the target only when
// commit() succeeds (QSaveFile); an output not committed leaves the target
// as it was. Writes are unbuffered below the blocks, so a short write (a
// full disk) is seen. For exports of millions of lines. GUI thread only.

#include <QSaveFile>
#include <cstddef>
#include <string>

class QString;

class BlockFileOutput {
 public:
  explicit BlockFileOutput(const QString& path);

  // False when the temporary file cannot be made.
  bool open();
  void append(const char* text, size_t length);
  void append(const std::string& text) { append(text.data(), text.size()); }
  // The block being filled, to append to directly; flushed by flushFull().
  std::string& block() { return _block; }
  // Writes the block once it holds a megabyte or more.
  void flushFull();
  // Writes what the block holds; false once any write failed.
  bool flush();
  // Writes the rest and puts the file in place of the target; false when
  // anything failed.
  bool commit();

 private:
  QSaveFile _file;
  std::string _block;
  bool _ok = true;
};
