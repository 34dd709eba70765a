#pragma once
// quor::TextOutputFile: a text file an export writes piece by piece (the
// /rosout dump, the lidar points CSV), through a temporary file beside the
// target that replaces it only on commit(). Small pieces are gathered into
// blocks of about a megabyte; a piece of 64 KiB or more goes to the file as
// it is, so that a text of hundreds of megabytes is never copied. The
// file is unbuffered below the blocks, so a short write (a full disk) shows
// at once and every later write is skipped. Each span of some megabytes
// written goes to the disk at once, while the export goes on.
//
// Nothing is left at the path, and what was there stays, unless commit()
// succeeded: a failed or abandoned export never leaves a file that looks
// whole. One thread.

#include <QSaveFile>
#include <cstddef>
#include <functional>
#include <string>

class QString;

namespace quor {

class TextOutputFile {
 public:
  explicit TextOutputFile(const QString& path);

  // Asked before each span of some megabytes goes to the file: a piece of
  // hundreds of megabytes goes in many, and a stop ends it between two,
  // the file then failing as after a write that failed. Any thread may
  // make it return false.
  void setStopCheck(std::function<bool()> goesOn) { _goesOn = std::move(goesOn); }

  bool open();
  void append(const char* text, size_t length);
  void append(const std::string& text) { append(text.data(), text.size()); }
  // Writes the block once it holds a megabyte or more.
  void flushFull();
  // Writes what the block holds; false once any write failed.
  bool flush();
  // Writes what is gathered and moves the file into place; false when a
  // write failed or the file cannot replace the target. The file is put on
  // the disk before it replaces the target, which for hundreds of megabytes
  // takes seconds on a slow disk: a span of some megabytes at a time, with
  // `betweenSpans`, when given, called after each; when it returns false
  // the commit stops there, false, and the target stays as it was. A file
  // of more than one span waits for the disk (its spans, then the whole
  // file) on another thread, calling `betweenSpans` meanwhile too, about
  // every 20 ms.
  bool commit(const std::function<bool()>& betweenSpans = {});

 private:
  void _write(const char* data, size_t length);
  void _startWriteBack();
  // Makes `wait` on a copy of `descriptor` on another thread, calling
  // `betweenSpans` meanwhile; false when it asked to stop.
  bool _waitBeside(int descriptor, const std::function<bool()>& betweenSpans,
                   const std::function<void(int)>& wait);

  QSaveFile _file;
  std::function<bool()> _goesOn;
  std::string _block;
  bool _ok = true;
  // Where the bytes not yet handed to the disk begin.
  qint64 _writeBackStart = 0;
};

}  // namespace quor
