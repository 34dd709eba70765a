#pragma once
// Frame adaptors: one uniform view of either frame list of the current bag,
// the navigation frames or the lidar frames, for the frame player.
//
// An adaptor keeps the bag that was current when it was made alive and
// reads its count, stamps and time look-ups from that bag; only
// currentIndex reads the model, so the player notices when the model has
// moved on. Stamps are bag receive times. GUI thread only.

#include <QMetaType>

#include "object/kivo_object.h"

class DataCenter;

namespace ros {
class Time;
}

namespace quor {
class BagMaps;
class NaviFrameStore;
}  // namespace quor

// Which frame list a player or adaptor works on; none while the player is
// idle. Values are fixed: pages pass them in signals.
enum class FrameKind : int {
  none = 0,
  navi = 1,
  lidar = 2,
};
Q_DECLARE_METATYPE(FrameKind)

class FrameAdaptor : public KivoObject {
 public:
  // The model's current index of this frame list (-1: none).
  virtual int currentIndex() const = 0;
  virtual int count() const = 0;
  // The stamp of frame `index`; false, `out` untouched, when there is none.
  virtual bool stampAt(int index, ros::Time* out) const = 0;
  // The frame that belongs to time `t`: the last one whose stamp is not
  // later than `t`, 0 when `t` precedes them all or there are none.
  virtual int indexAt(const ros::Time& t) const = 0;
};

// An adaptor over one bag, kept alive by the adaptor.
class BagFrameAdaptor : public FrameAdaptor {
 public:
  BagFrameAdaptor(DataCenter* dataCenter, sp<quor::BagMaps> bag);
  ~BagFrameAdaptor() override;

  DataCenter* dataCenter;  // not owned
  sp<quor::BagMaps> bag;
};

class NaviFrameAdaptor : public BagFrameAdaptor {
 public:
  using BagFrameAdaptor::BagFrameAdaptor;
  int currentIndex() const override;
  int count() const override;
  bool stampAt(int index, ros::Time* out) const override;
  int indexAt(const ros::Time& t) const override;
};

class LidarFrameAdaptor : public BagFrameAdaptor {
 public:
  using BagFrameAdaptor::BagFrameAdaptor;
  int currentIndex() const override;
  int count() const override;
  bool stampAt(int index, ros::Time* out) const override;
  int indexAt(const ros::Time& t) const override;
};

// An adaptor of `kind` over the model's current bag; null without a model,
// without a current bag, or for a kind other than navi and lidar.
sp<FrameAdaptor> makeFrameAdaptor(FrameKind kind, DataCenter* dataCenter);

// The navigation frame that belongs to time `t`: the last frame whose stamp
// is not later than `t` (of several frames with that stamp, the last), 0
// when `t` precedes them all or there are none. A bisection.
int naviFrameIndexAt(const quor::NaviFrameStore& frames, const ros::Time& t);
