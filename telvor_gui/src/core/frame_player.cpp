#include "core/frame_player.h"

#include <cstdint>
#include <limits>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "tools/bag_maps.h"

namespace {

constexpr int kTickMilliseconds = 50;

// `stamp` moved by `seconds`, in 64-bit nanoseconds and kept inside the
// range of ros::Time, whose own operators throw on overflow.
ros::Time addSeconds(const ros::Time& stamp, double seconds) {
  const double maxNs = double(std::numeric_limits<uint32_t>::max()) * 1e9;
  double ns = double(stamp.toNSec()) + seconds * 1e9;
  if (!(ns > 0.0))
    ns = 0.0;
  if (ns > maxNs)
    ns = maxNs;
  ros::Time result;
  result.fromNSec(uint64_t(ns));
  return result;
}

}  // namespace

FramePlayer::FramePlayer(DataCenter* dataCenter)
    : QObject(dataCenter), _dataCenter(dataCenter), _timer(this), _clock(&ros::SteadyTime::now) {
  qRegisterMetaType<FrameKind>("FrameKind");
  _timer.setInterval(kTickMilliseconds);
  _timer.setSingleShot(false);
  connect(&_timer, &QTimer::timeout, this, &FramePlayer::_onTimerTimeout);
}

FramePlayer::~FramePlayer() {
  _timer.stop();
}

void FramePlayer::setSteadyClock(SteadyClock clock) {
  _clock = clock ? std::move(clock) : SteadyClock(&ros::SteadyTime::now);
}

void FramePlayer::start(FrameKind kind) {
  if (_playing || !_dataCenter)
    return;
  sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  if (!bag)
    return;
  _adaptor = makeFrameAdaptor(kind, _dataCenter);
  if (!_adaptor)
    return;
  ros::Time stamp;
  if (!_adaptor->stampAt(_adaptor->currentIndex(), &stamp))
    return;
  _startStamp = stamp;
  _startSteadyTime = _clock();
  _bag = bag;
  _kind = kind;
  _playing = true;
  emit playingStateChanged(true);
  _timer.start(kTickMilliseconds);
}

void FramePlayer::stop() {
  if (!_playing)
    return;
  _playing = false;
  emit playingStateChanged(false);
  _timer.stop();
  _kind = FrameKind::none;
  _bag = nullptr;
  _adaptor = nullptr;
}

void FramePlayer::_onTimerTimeout() {
  // A tick that comes while the window works (a step still reading its
  // frame's messages, with the window repainted meanwhile) is skipped: the
  // next one catches up by the clock.
  if (!_playing || BusyScope::busy())
    return;
  const sp<quor::BagMaps>& current = _dataCenter->bagMaps;
  const bool sameBag = current && (current.get() == _bag.get() || _bag->isEqual(current.get()));
  if (!sameBag) {
    stop();
    return;
  }
  if (_adaptor->currentIndex() == _adaptor->count() - 1) {
    stop();
    return;
  }
  const ros::WallDuration elapsed = _clock() - _startSteadyTime;
  const double seconds = double(elapsed.sec) + double(elapsed.nsec) * 1e-9;
  const int index = _adaptor->indexAt(addSeconds(_startStamp, seconds));
  if (index == _adaptor->currentIndex())
    return;
  emit frameIndexChanged(index, _kind);
}
