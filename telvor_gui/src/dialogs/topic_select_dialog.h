#pragma once
// TopicSelectDialog: chooses the topics of a navigation frame that go into
// a snapshot bag. It lists the given topics, all checked, in the map's order
// (byte-wise by name), and refuses Ok with a warning while none is checked.
// After an accepted exec, `topics` holds the checked topics with their
// times unchanged; otherwise it is the caller's map.

#include <map>
#include <string>

#include <ros/time.h>

#include "dialogs/list_select_dialog.h"

class TopicSelectDialog : public ListSelectDialog {
  Q_OBJECT

 public:
  TopicSelectDialog(const std::map<std::string, ros::Time>& topics, QWidget* parent);

  const std::map<std::string, ros::Time>& topics() const { return _topics; }

 public slots:
  void onButtonBoxAccepted() override;

 private:
  std::map<std::string, ros::Time> _topics;
};
