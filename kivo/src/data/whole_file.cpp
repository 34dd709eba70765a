// Whole-file reading: the blob and string-slice forms that the JSON handle
// and the text readers use.

#include <cstdlib>

#include "data/kivo_data.h"
#include "file/kivo_file.h"
#include "object/some.h"
#include "string/string_slice.h"

sp<KivoData> KivoData::makeWithContentsOfFile(StringSlice path) {
  sp<KivoFile> file = KivoFile::open(path, KivoFile::kRead);
  if (!file)
    return nullptr;
  const int32_t size = file->size();
  // A size that cannot be measured comes back negative; it must not turn
  // into a huge allocation.
  if (size < 0)
    return nullptr;
  void* block = std::malloc(size_t(size) + 1);
  if (!block)
    return nullptr;
  if (file->read(block, size) != size) {
    std::free(block);
    return nullptr;
  }
  return makeWithBytesNoCopy(block, size_t(size));
}

Some<StringSlice> StringSlice::makeWithContentsOfFile(StringSlice path) {
  sp<KivoData> data = KivoData::makeWithContentsOfFile(path);
  if (!data)
    return Some<StringSlice>();
  sp<KivoString> text = KivoString::makeWithBytes(data->bytes(), size_t(data->length()));
  if (!text)
    return Some<StringSlice>();
  return Some<StringSlice>(StringSlice(text));
}
