#pragma once
// Readers of the user's files (map descriptions and images, route files,
// fog-mark side files) read regular files only: a pipe, a terminal or a
// device by the same name could block the reader forever or never end.

class QString;

// True when `path` names a regular file, directly or through links.
bool isRegularFile(const QString& path);
