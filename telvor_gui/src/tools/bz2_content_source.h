#pragma once
// Sources of BZ2 chunk contents that rosbag would otherwise decompress again.
//
// rosbag decompresses every BZ2 chunk it reads, though the record check of
// the same bag (bag_record_check.h) has decompressed that chunk a moment
// before and kept its content, compressed again with LZ4. BZ2 is slow: for
// a BZ2 bag, decompressing each chunk twice doubles what a load costs. This
// program therefore defines bzip2's one-call decompression,
// BZ2_bzBuffToBuffDecompress, itself: the dynamic linker binds rosbag's
// calls to the program's definition, which first asks the sources in place
// for the content of the bytes it is given, and decompresses them with
// bzip2's own function only when no source knows them. A source knows bytes
// only by their digest (bag_chunk_records.h), so rosbag gets exactly what
// bzip2 would have given it.
//
// Sources are put in place for a scope (ScopedBz2ContentSource), from any
// thread; a source is asked on the thread that decompresses, and must
// answer from any thread until its scope ends.

#include <cstdint>

namespace quor {

class Bz2ContentSource {
 public:
  virtual ~Bz2ContentSource() = default;
  // Writes the content of the BZ2 data `stored` to `out`, which holds
  // `capacity` bytes, and its size to *produced: true. False when the
  // source does not know these bytes or their content does not fit.
  virtual bool contentOf(const uint8_t* stored, uint32_t storedSize, uint8_t* out,
                         uint32_t capacity, uint32_t* produced) = 0;
};

// While it lives, `source` is asked for the content of BZ2 data that
// rosbag decompresses.
class ScopedBz2ContentSource {
 public:
  explicit ScopedBz2ContentSource(Bz2ContentSource* source);
  ~ScopedBz2ContentSource();
  ScopedBz2ContentSource(const ScopedBz2ContentSource&) = delete;
  ScopedBz2ContentSource& operator=(const ScopedBz2ContentSource&) = delete;

 private:
  Bz2ContentSource* _source;
};

// How many decompressions a source has answered since the program began.
uint64_t bz2ContentsFromSources();

// bzip2's own BZ2_bzBuffToBuffDecompress, never a source: BZ_OK and the
// bytes written in *outSize (which holds the room in `out` on entry), or
// bzip2's error code.
int decompressBz2(uint8_t* out, unsigned int* outSize, const uint8_t* stored,
                  unsigned int storedSize);

}  // namespace quor
