#pragma once
// Writing an image as a PNG file the safe way: into a temporary file beside
// the target, renamed over it only when the whole image was written, so a
// failed or cancelled write (a full disk, a folder that cannot be written)
// leaves what was at the path before.

#include "progress/work_progress.h"

class QImage;
class QString;

// How hard the encoder compresses. A picture of a costmap's many levels
// of cost takes seconds more at zlib's usual level than at its fastest,
// for a file a little smaller; a black-and-white picture takes about as
// long at either, and the usual level makes its file a fraction of the
// size.
enum class PngCompression {
  Usual,
  // For a picture of more than 16,777,216 pixels (a whole site at 1 cm):
  // a grey one with each row filtered by its difference from the row above
  // (the five filters Qt's encoder tries on every row take half its time),
  // at zlib's fastest level as any other. The usual level below.
  FastWhenLarge,
};

// False for a null image or when the file cannot be written. `progress`,
// when given, hears of the encoder's every block of output (how far the
// encoder has come cannot be told: it reports 0 of 1 until the end) and
// may stop the write: false then too.
bool savePngFile(const QImage& image, const QString& path, kivo::WorkProgress* progress = nullptr,
                 PngCompression compression = PngCompression::Usual);
