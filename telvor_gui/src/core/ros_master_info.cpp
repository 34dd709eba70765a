/*
 * Puts the master's answers into text in a fixed order, ending early when the first check fails.
 * Host and port come from the client's own configuration, so both lines are filled in even without
 * a master.
 */
#include "core/ros_master_info.h"

#include <string>
#include <vector>

#include <ros/master.h>

#include "core/ros_parameter_server.h"

QStringList rosMasterInfoLines() {
  // Set before any question, because the node and topic queries below retry until this timeout
  // runs out.
  ros::master::setRetryTimeout(ros::WallDuration(ros_parameters::kMasterRetryTimeoutSeconds));
  const bool up = ros::master::check();
  QStringList lines;
  lines << QStringLiteral("Master is up? %1").arg(up ? "true" : "false");
  lines << QStringLiteral("Host: %1").arg(QString::fromStdString(ros::master::getHost()));
  lines << QStringLiteral("Port: %1").arg(ros::master::getPort());
  if (!up) {
    return lines;
  }
  std::vector<std::string> nodes;
  lines << QStringLiteral("Nodes:");
  // On a failure here the heading stays with nothing under it, and the topics are still asked for.
  if (ros::master::getNodes(nodes)) {
    for (const std::string& node : nodes) {
      lines << QStringLiteral("  %1").arg(QString::fromStdString(node));
    }
  }
  ros::master::V_TopicInfo topics;
  lines << QStringLiteral("Topics:");
  if (ros::master::getTopics(topics)) {
    for (const ros::master::TopicInfo& topic : topics) {
      lines << QStringLiteral("  %1 (%2)")
                   .arg(QString::fromStdString(topic.name), QString::fromStdString(topic.datatype));
    }
  }
  return lines;
}
