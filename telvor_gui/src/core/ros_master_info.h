#pragma once
// The state of the ROS master as the lines of a short report for the user:
// whether it answers, where the client looks for it, and, when it answers,
// the nodes and the topics with their data types, in the master's order.
//
//   Master is up? true
//   Host: 127.0.0.1
//   Port: 11311
//   Nodes:
//     /rosout
//   Topics:
//     /rosout (rosgraph_msgs/Log)
//
// A master that does not answer is not an error: the report says "false"
// and lists nothing. The master client's retry timeout is kept short (see
// ros_parameter_server.h), so a master that stops answering between the
// questions costs at most about that long instead of blocking.
//
// GUI thread only; blocks while the master answers.

#include <QStringList>

QStringList rosMasterInfoLines();
