#pragma once
// AtlasBuildProgress: while it lives, the inflations the atlas runs report
// to a progress (RouterAtlas::setBuildProgress), so that a tool that is the
// first to need an inflated map shows that time as the first stage of its
// own. GUI thread only.

#include "core/router_atlas.h"

class AtlasBuildProgress {
 public:
  AtlasBuildProgress(RouterAtlas* atlas, kivo::WorkProgress* progress) : _atlas(atlas) {
    if (_atlas != nullptr) {
      _atlas->setBuildProgress(progress);
    }
  }
  ~AtlasBuildProgress() {
    if (_atlas != nullptr) {
      _atlas->setBuildProgress(nullptr);
    }
  }
  AtlasBuildProgress(const AtlasBuildProgress&) = delete;
  AtlasBuildProgress& operator=(const AtlasBuildProgress&) = delete;

 private:
  RouterAtlas* _atlas;
};
