/*
 * Pins the exact lines rosMasterInfoLines() gives, first with no ROS master answering and then
 * with one running. Whole lists are compared, so wording, order and indentation all count.
 */
#include "core/ros_master_info.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <cstdlib>

#include <ros/master.h>
#include <xmlrpcpp/XmlRpcValue.h>

#include "support/qt/qt_printers.h"
#include "support/qt/test_ros_master.h"

namespace {

using telvor_test::TestRosMaster;

TEST(RosMasterInfo, WithoutMasterSaysFalseAndListsNothing) {
  // The test launcher points the client at a closed loopback port.
  const QUrl uri(QString::fromLocal8Bit(std::getenv("ROS_MASTER_URI")));
  ASSERT_TRUE(uri.isValid());
  // Without a master the "Nodes:" and "Topics:" headings are left out too, not shown empty.
  const QStringList expected = {"Master is up? false", "Host: " + uri.host(),
                                QString("Port: %1").arg(uri.port())};
  EXPECT_EQ(rosMasterInfoLines(), expected);
}

TEST(RosMasterInfo, ListsTheNodesAndTopicsOfARunningMaster) {
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  // A publisher registered the way a node does it, without starting one.
  XmlRpc::XmlRpcValue request, response, payload;
  request[0] = std::string("/talker");
  request[1] = std::string("/chatter");
  request[2] = std::string("std_msgs/String");
  request[3] = std::string("http://127.0.0.1:9/");
  // The final false tells roscpp not to wait for a master: a failed call fails the test at once
  // instead of retrying.
  ASSERT_TRUE(ros::master::execute("registerPublisher", request, response, payload, false));

  const QUrl uri(QString::fromStdString(master.uri()));
  const QStringList expected = {
      "Master is up? true", "Host: 127.0.0.1", QString("Port: %1").arg(uri.port()), "Nodes:",
      "  /talker",          "Topics:",         "  /chatter (std_msgs/String)"};
  EXPECT_EQ(rosMasterInfoLines(), expected);

  // Stopping the master after a good listing shows that its state is asked for anew, not
  // remembered.
  master.stop();
  EXPECT_EQ(rosMasterInfoLines().first(), "Master is up? false");
}

}  // namespace
