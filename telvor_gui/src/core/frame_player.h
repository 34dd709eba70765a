#pragma once
// FramePlayer: replays the current bag in real time. From the frame current
// when playing starts, bag time runs at the speed of the steady clock; every
// 50 ms the player works out which frame belongs to the elapsed time and
// announces it with frameIndexChanged. It never moves the model's frame
// indices itself: the page that shows that frame kind does, and the player
// sees the new index on its next tick. A late tick maps the longer elapsed
// time, so playback never drifts from the clock; several frames within one
// tick are skipped to the last.
//
// One player serves both the bag page (navigation frames) and the lidar
// page (lidar frames). Playing ends by itself when the model's bag changes
// or the last frame is current. Made by the model as its Qt child; GUI
// thread only.

#include <QObject>
#include <QTimer>
#include <functional>

#include <ros/time.h>

#include "core/frame_adaptor.h"
#include "object/kivo_object.h"

class DataCenter;

class FramePlayer : public QObject {
  Q_OBJECT

 public:
  // The player's time source; ros::SteadyTime::now unless replaced.
  using SteadyClock = std::function<ros::SteadyTime()>;

  // `dataCenter` is not owned and is also the Qt parent.
  explicit FramePlayer(DataCenter* dataCenter);
  ~FramePlayer() override;

  // Starts playing `kind` from the model's current frame of that list.
  // Nothing happens when already playing (whatever the kind), without a
  // current bag, for a kind other than navi and lidar, or when the list
  // has no current frame.
  void start(FrameKind kind);
  // Ends playing; nothing happens while idle.
  void stop();

  bool playing() const { return _playing; }
  // The kind being played; none while idle.
  FrameKind kind() const { return _kind; }

  // Replaces the clock, for tests that drive the ticks themselves.
  void setSteadyClock(SteadyClock clock);

 signals:
  // Exactly on the idle-to-playing and playing-to-idle transitions.
  void playingStateChanged(bool isPlaying);
  // The frame of list `kind` that belongs to the current bag time; emitted
  // on every tick on which it differs from the model's current index.
  void frameIndexChanged(int frameIndex, FrameKind kind);

 private slots:
  void _onTimerTimeout();

 private:
  DataCenter* _dataCenter;
  sp<quor::BagMaps> _bag;
  sp<FrameAdaptor> _adaptor;
  bool _playing = false;
  FrameKind _kind = FrameKind::none;
  ros::Time _startStamp;
  ros::SteadyTime _startSteadyTime;
  QTimer _timer;
  SteadyClock _clock;
};
