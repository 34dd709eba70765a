/*
 * Scales a picture down by adding source pixels into one running total per target pixel and
 * dividing only at the end. The constructor fixes the column mapping and zeroes the totals,
 * addPixels adds to them, and writePremultipliedArgb reads them without changing them.
 */
#include "image/rgba_shrinker.h"

namespace kivo {

RgbaShrinker::RgbaShrinker(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  if (targetWidth < 1 || targetHeight < 1 || targetWidth > sourceWidth ||
      targetHeight > sourceHeight)
    return;
  _sourceWidth = sourceWidth;
  _sourceHeight = sourceHeight;
  _targetWidth = targetWidth;
  _targetHeight = targetHeight;
  _targetColumn.resize(size_t(sourceWidth));
  // Widened to 64 bits so the product cannot overflow. Shrinking 5 columns to 2 maps them to 0, 0,
  // 0, 1, 1.
  for (int x = 0; x < sourceWidth; ++x)
    _targetColumn[size_t(x)] = int32_t(int64_t(x) * targetWidth / sourceWidth);
  _sums.resize(size_t(targetWidth) * size_t(targetHeight));
}

void RgbaShrinker::addPixels(int y, int firstX, int xStep, const uint8_t* rgba, int count) {
  // An empty shrinker has a source height of 0, so every row is turned away here, before the
  // division below.
  if (y < 0 || y >= _sourceHeight || firstX < 0 || xStep < 1)
    return;
  Sum* row = &_sums[size_t(int64_t(y) * _targetHeight / _sourceHeight) * size_t(_targetWidth)];
  int64_t x = firstX;
  for (int i = 0; i < count && x < _sourceWidth; ++i, x += xStep) {
    const uint8_t* pixel = rgba + 4 * size_t(i);
    const uint32_t alpha = pixel[3];
    Sum& sum = row[_targetColumn[size_t(x)]];
    sum.red += pixel[0] * alpha;
    sum.green += pixel[1] * alpha;
    sum.blue += pixel[2] * alpha;
    sum.alpha += alpha;
    ++sum.count;
  }
}

void RgbaShrinker::writePremultipliedArgb(uint32_t* pixels, size_t wordsPerLine) const {
  // The average premultiplied channel, colour x alpha / 255, rounded: never
  // above the average alpha, as premultiplied pixels must be.
  const auto average = [](uint64_t total, uint64_t divisor) {
    return uint32_t((total + divisor / 2) / divisor);
  };
  for (int ty = 0; ty < _targetHeight; ++ty) {
    const Sum* sums = &_sums[size_t(ty) * size_t(_targetWidth)];
    uint32_t* line = pixels + size_t(ty) * wordsPerLine;
    for (int tx = 0; tx < _targetWidth; ++tx) {
      const Sum& sum = sums[tx];
      if (sum.count == 0) {
        line[tx] = 0;
        continue;
      }
      // Opaque red 200 beside a fully transparent pixel gives 51000 / 510, so red 100 under alpha
      // 128.
      const uint64_t colourDivisor = sum.count * 255;
      line[tx] = average(sum.alpha, sum.count) << 24 | average(sum.red, colourDivisor) << 16 |
                 average(sum.green, colourDivisor) << 8 | average(sum.blue, colourDivisor);
    }
  }
}

}  // namespace kivo
