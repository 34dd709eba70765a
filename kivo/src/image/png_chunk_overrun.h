#pragma once
// Whether each chunk of a PNG holds the data its length claims, told from
// the chunk headers alone before any reader sees the chunks.
//
// libpng takes and clears the memory a text chunk claims before it reads
// the data, and where its benign errors only warn (Qt's PNG reader, the
// row reader of png_codec.h) it refuses no length up to 2^31 - 1 first: a
// file of a few hundred bytes then costs gigabytes and seconds before its
// read fails. Every reader fails on a chunk whose data runs past the
// bytes, whatever the chunk: libpng reads or skips each chunk up to IEND
// and a read past the end is an error (Qt lends a file only the 4 bytes
// of a missing last CRC), and stb_image meets zeros there where it needs
// the next chunk. So such a file may be refused at once, with the verdict
// it would get anyway.

#include <cstddef>

namespace kivo {

// Where the first chunk whose data runs past the bytes lies.
enum class PngChunkOverrun {
  // None does, or the bytes are left to the reader (below).
  None,
  // Before the image data: the reading of the header (png_read_info)
  // reads it.
  BeforeImageData,
  // The first image data chunk or a chunk after it.
  FromImageData,
};

// The chunks of the `size` bytes at `data`, walked from the signature to
// IEND. A length above 2^31 - 1 runs past the bytes too. Only the data
// counts: a file whose last CRC is cut short, which Qt's reader takes, has
// None. So have bytes that are no PNG and bytes that end between chunks,
// in a chunk's header or in a CRC, which the reader judges as ever. IEND's
// own length is not judged: it holds no data, libpng refuses one that runs
// past the bytes while skipping it, taking no memory for it, and
// stb_image never reads it.
PngChunkOverrun pngChunkOverrun(const void* data, size_t size);

// The same for the regular file open at `descriptor`, read with pread a
// few hundred bytes at a time: the file's offset, and a stdio stream over
// it, are left as they were. None when its size or bytes cannot be had.
PngChunkOverrun pngFileChunkOverrun(int descriptor);

}  // namespace kivo
