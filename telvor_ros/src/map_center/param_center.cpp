/*
 * Hands out the current parameter record and keeps the listener list, both under one recursive
 * mutex.
 */
#include "map_center/param_center.h"

#include <algorithm>

namespace quor {

ParamCenter::ParamCenter() : _dynamicParams(std::make_shared<DynamicParams>()) {
  // The body runs after the member initialisers, so _inscribedRadius already holds 0.248 here.
  _dynamicParams->inflateParams.inscribedRadius = _inscribedRadius;
}

ParamCenter::~ParamCenter() = default;

std::shared_ptr<DynamicParams> ParamCenter::dynamicParams() const {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _dynamicParams;
}

void ParamCenter::addListener(ParamCenterListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _listeners.push_back(listener);
}

void ParamCenter::removeListener(ParamCenterListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  auto found = std::find(_listeners.begin(), _listeners.end(), listener);
  // A listener that was never added is ignored; erasing end() would be undefined.
  if (found != _listeners.end())
    _listeners.erase(found);
}

}  // namespace quor
