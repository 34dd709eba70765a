#pragma once
// A floor barcode of the map: a point of type barcode whose "barcodeId"
// reads "D2_<number>".

#include <cstdint>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "string/string_slice.h"

namespace quor {

struct BarcodeGeo {
  StringSlice name;
  StringSlice id;  // the barcode id
  kivo::Pose2 pose{};
  StringSlice idPrefix;  // the part of id before "_"; "D2" when set
  int32_t idNumber = 0;  // the decimal value of the part after "_"

  // Always keeps the pose. An id that does not split at "_" into exactly two
  // pieces keeps nothing else; one whose first piece is not "D2" keeps name
  // and id only. Both cases log the warning "invalid barcode id: <id>".
  BarcodeGeo(const StringSlice& name, const StringSlice& id, const kivo::Pose2& pose);
};

}  // namespace quor
