#pragma once
// FileDropTarget: where the map view hands a local file dropped on it. The
// main window implements it with its file loading (a ".json" static map or
// a ".bag" bag, chosen by the window). GUI thread only.

class QString;

class FileDropTarget {
 public:
  virtual ~FileDropTarget() = default;
  // `path` is a local file path as the drop named it.
  virtual void loadFile(const QString& path) = 0;
};
