#pragma once
// The guard of the bag tools that write files next to an open bag (the CSV
// export, snapshots, the log dump): an output must never replace the bag it
// is read from, nor the bag's side file of fog marks.

#include <string>

class QString;

namespace quor {
class BagMaps;
}  // namespace quor

// True when `outputPath` names the bag at `bagPath` (bytes as given) or its
// side file: the same file when both exist (links and other spellings of the
// path included), else the same absolute, cleaned path.
bool outputWouldReplaceBag(const std::string& bagPath, const QString& outputPath);

// The same for the program's open bag: false without a bag (null) or when
// the bag has no path.
bool outputWouldReplaceOpenBag(const quor::BagMaps* bag, const QString& outputPath);

// A path given as bytes (a bag path, a side-file path) as a QString.
QString localFilePath(const std::string& path);

// Whether two paths name the same file, as above.
bool isSameFile(const QString& a, const QString& b);
