#pragma once
// JPEG camera pictures for tests: written by Qt's JPEG writer, and made to
// claim other sides in their frame header than their data holds.

#include <QByteArray>

namespace telvor_test {

// A baseline JPEG of width x height pixels of one grey, as Qt writes it: a
// few kilobytes at any size.
QByteArray greyJpeg(int width, int height);

// `jpeg` (baseline, as Qt writes it) with its frame header made to claim
// width x height (each at most 65,535, what the header holds); the data
// stays as it was. Adds a test failure when `jpeg` has no baseline frame
// header.
QByteArray withJpegFrameSize(QByteArray jpeg, int width, int height);

}  // namespace telvor_test
