#pragma once
// Writing an image as a PNG file the safe way: into a temporary file beside
// the target, renamed over it only when the whole image was written, so a
// failed write (a full disk, a folder that cannot be written) leaves what
// was at the path before.

class QImage;
class QString;

// False for a null image or when the file cannot be written.
bool savePngFile(const QImage& image, const QString& path);
