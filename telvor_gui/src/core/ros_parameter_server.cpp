#include "core/ros_parameter_server.h"

#include <memory>

#include <ros/master.h>
#include <ros/node_handle.h>
#include <xmlrpcpp/XmlRpcValue.h>

namespace ros_parameters {
namespace {

// Made at the first access that found a master. Making a node handle
// starts the ROS client (its XML-RPC server and threads) and registers with
// the master, which is why the master is always checked before; the client
// shuts down at process exit through its own exit handler.
ros::NodeHandle& rootNodeHandle() {
  static const std::unique_ptr<ros::NodeHandle> handle =
      std::make_unique<ros::NodeHandle>("/", ros::M_string());
  return *handle;
}

// Checks the master and, when it answers, makes sure the node handle exists.
bool connect() {
  ros::master::setRetryTimeout(ros::WallDuration(kMasterRetryTimeoutSeconds));
  if (!ros::master::check()) {
    return false;
  }
  rootNodeHandle();
  return true;
}

}  // namespace

bool masterReachable() {
  ros::master::setRetryTimeout(ros::WallDuration(kMasterRetryTimeoutSeconds));
  return ros::master::check();
}

std::string masterUri() {
  return ros::master::getURI();
}

bool get(const std::string& key, XmlRpc::XmlRpcValue* value) {
  if (!connect()) {
    return false;
  }
  return rootNodeHandle().getParam(key, *value);
}

bool set(const std::string& key, const XmlRpc::XmlRpcValue& value) {
  if (!connect()) {
    return false;
  }
  rootNodeHandle().setParam(key, value);
  return true;
}

}  // namespace ros_parameters
