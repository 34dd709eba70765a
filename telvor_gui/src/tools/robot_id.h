#pragma once
// The robot's serial id as the recorder writes it into a bag's file name:
// the run of ASCII letters and digits right before the name's first '_'
// ("AB12cd_2023-01-01.bag" is robot "AB12cd"). The footprint model picks the
// robot's footprint from it and the snapshot bag is named after it.

#include "string/string_slice.h"

namespace quor {

// The id taken from a file name (no folders); empty when the name has no
// '_', starts with one, or has neither a letter nor a digit right before it.
// The result shares the argument's bytes.
StringSlice robotIdFromBagFileName(const StringSlice& fileName);

}  // namespace quor
