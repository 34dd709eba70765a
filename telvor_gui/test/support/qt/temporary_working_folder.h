#pragma once
// A test's own working folder: a new temporary folder is the current one
// for the life of the object, then the previous one again, and the folder
// goes with everything in it. Relative paths of the test, and of the code
// under test, land in it, so the test neither sees files that an earlier
// test left in the folder it was started in nor leaves any there itself.
//
// As a fixture member, declare it before the members that write or read
// files when they are made or destroyed.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace telvor_test {

class TemporaryWorkingFolder {
 public:
  TemporaryWorkingFolder() : _previous(QDir::currentPath()) {
    EXPECT_TRUE(_folder.isValid()) << _folder.errorString().toStdString();
    EXPECT_TRUE(QDir::setCurrent(_folder.path()));
  }
  ~TemporaryWorkingFolder() { QDir::setCurrent(_previous); }
  TemporaryWorkingFolder(const TemporaryWorkingFolder&) = delete;
  TemporaryWorkingFolder& operator=(const TemporaryWorkingFolder&) = delete;

  QString path() const { return _folder.path(); }

 private:
  QString _previous;
  QTemporaryDir _folder;
};

// `fileName` in the current folder as an absolute path: how the program
// names a file it was given or wrote there.
inline QString absolutePath(const QString& fileName) {
  return QDir::current().absoluteFilePath(fileName);
}

}  // namespace telvor_test
