#pragma once
// The bag page's tests: bags written by the test and loaded into a real
// model, and the page built over a real scene and map view, with the
// modal questions scripted and the frame player on a hand-moved clock.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/uint8_array.h>
#include <rosgraph_msgs/Log.h>

#include "core/data_center.h"
#include "core/frame_player.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "pages/bag_page.h"
#include "support/qt/scripted_prompter.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"

namespace bag_page_test {

using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::serializedBody;

constexpr uint32_t kBagStart = 1700000000;

// Records of a test bag at seconds after kBagStart, written in time order.
class PageBag {
 public:
  PageBag& pose(double t) {
    geometry_msgs::PoseStamped message;
    message.header.frame_id = "map";
    message.pose.orientation.w = 1.0;
    return add(t, "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
               serializedBody(message));
  }
  PageBag& scan(double t) {
    const ros::Time stamp = at(t);
    return add(t, "/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
               telvor_test::quorLaserScanBody(4, _scans++, stamp.sec, stamp.nsec));
  }
  // A 2 x 2 low-resolution costmap with its origin at (x, y).
  PageBag& costmap(double t, double x, double y) {
    const ros::Time stamp = at(t);
    telvor_test::WireWriter w;
    w.header(0, stamp.sec, stamp.nsec, "map");
    w.time(stamp.sec, 0).f32(0.05f).i32(2).i32(2).boolean(false);
    w.pose(x, y, 0, 0, 0, 0, 1);
    w.count(4).u16(0).u16(0).u16(0).u16(0);
    return add(t, "/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(), w.data());
  }
  PageBag& inbound(double t, const std::vector<uint8_t>& payload) {
    return add(t, "/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(),
               telvor_test::WireWriter().count(uint32_t(payload.size())).bytes(payload).data());
  }
  PageBag& rosout(double t, uint32_t seq, const char* text) {
    rosgraph_msgs::Log log;
    log.header.seq = seq;
    log.header.stamp = at(t);
    log.level = 2;
    log.name = "/planner";
    log.msg = text;
    log.file = "planner.cpp";
    log.function = "plan";
    log.line = 7;
    return add(t, "/rosout", layoutIdOf<rosgraph_msgs::Log>(), serializedBody(log));
  }
  PageBag& add(double t, std::string topic, LayoutId layout, std::vector<uint8_t> body) {
    _records.push_back({t, std::move(topic), std::move(layout), std::move(body)});
    return *this;
  }

  // Writes and loads the bag; fails the test when it does not load.
  sp<quor::BagMaps> write(const std::string& fileName) const {
    std::vector<Record> records = _records;
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.time < b.time; });
    {
      telvor_test::TestBagWriter writer(fileName);
      for (const Record& record : records) {
        writer.writeAt(at(record.time), record.topic, record.layout, record.body);
      }
    }
    std::string error;
    sp<quor::BagMaps> bag = quor::BagMaps::create(fileName, &error);
    EXPECT_TRUE(bag) << error;
    return bag;
  }

  static ros::Time at(double t) { return ros::Time(double(kBagStart) + t); }

 private:
  struct Record {
    double time;
    std::string topic;
    LayoutId layout;
    std::vector<uint8_t> body;
  };
  std::vector<Record> _records;
  uint32_t _scans = 0;
};

// Poses at 0, 1, ... s: the first begins the bag, each later one completes
// a navigation frame, so `frames` frames at 1 ... frames s.
inline PageBag posesBag(int frames) {
  PageBag bag;
  for (int i = 0; i <= frames; ++i) {
    bag.pose(i);
  }
  return bag;
}

// Column 1 of the top-level row `label` of the Bag page's field tree.
inline QString fieldTreeValue(const BagPage& page, const QString& label) {
  auto* tree = page.findChild<QTreeWidget*>("fieldTreeWidget");
  EXPECT_NE(tree, nullptr);
  for (int i = 0; tree != nullptr && i < tree->topLevelItemCount(); ++i) {
    if (tree->topLevelItem(i)->text(0) == label) {
      return tree->topLevelItem(i)->text(1);
    }
  }
  ADD_FAILURE() << "no field tree row " << label.toStdString();
  return QString();
}

// A steady clock the test moves by hand.
struct ManualClock {
  ros::SteadyTime now{1000, 0};
  void advance(double seconds) { now = now + ros::WallDuration(seconds); }
};

class BagPageTest : public testing::Test {
 protected:
  BagPageTest() : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()) {
    prompter.clear();
    view.setScene(&scene);
    scene.addItem(dwaGroup);
    scene.addItem(target);
    page = std::make_unique<BagPage>(nullptr, &model, &scene, &view, dwaGroup, target);
    model.framePlayer->setSteadyClock([this] { return clock.now; });
  }

  template <class T>
  T* child(const char* name) const {
    T* widget = page->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QToolButton* button(const char* name) const { return child<QToolButton>(name); }
  QLineEdit* indexEdit() const { return child<QLineEdit>("frameIndexEdit"); }
  QSlider* slider() const { return child<QSlider>("naviFrameSlider"); }
  QString countText() const { return child<QLabel>("frameCountLabel")->text(); }

  // Which of the five navigation buttons are enabled, as "begin previous
  // play next end" flags, e.g. "01110".
  QString navigationState() const {
    QString flags;
    for (const char* name : {"goToBeginFrameButton", "goToPreviousFrameButton", "framePlayButton",
                             "goToNextFrameButton", "goToEndFrameButton"}) {
      flags += button(name)->isEnabled() ? '1' : '0';
    }
    return flags;
  }
  // Column 1 of the field tree's top-level row `label`.
  QString fieldValue(const QString& label) const { return fieldTreeValue(*page, label); }
  void typeFrameNumber(const QString& text) {
    indexEdit()->setText(text);
    child<QPushButton>("goToFrameButton")->click();
  }
  void tick() { ASSERT_TRUE(QMetaObject::invokeMethod(model.framePlayer, "_onTimerTimeout")); }
  QAction* moreAction(const QString& text) const {
    for (QAction* action : page->moreActionsMenu()->actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }

  telvor_test::ScriptedPrompter prompter;
  ManualClock clock;
  DataCenter model;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* dwaGroup = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  std::unique_ptr<BagPage> page;
};

}  // namespace bag_page_test
