#pragma once
// The program's access to the ROS parameter server, for the few settings
// that the robot's own nodes keep there instead of the settings file.
//
// The program works without a master: every access first asks whether the
// master answers (ros::master::check, which does not wait), and only then
// touches the parameter server. The master client's retry timeout is kept
// short, so a master that vanishes between the check and a read costs at
// most about that long per call instead of blocking forever. The one node
// handle (root namespace, no remappings) is made at the first access that
// found a master and kept for the life of the process. Reads are never
// served from the client's parameter cache.
//
// GUI thread only; the calls block while the master answers.

#include <string>

namespace XmlRpc {
class XmlRpcValue;
}  // namespace XmlRpc

namespace ros_parameters {

// How long a master call waits for a master that stopped answering.
constexpr double kMasterRetryTimeoutSeconds = 0.5;

// True when the master at the client's master URI answers now.
bool masterReachable();
// The master URI the client talks to, for messages.
std::string masterUri();

// Reads an absolute key; false when the master does not answer or the
// parameter is not set.
bool get(const std::string& key, XmlRpc::XmlRpcValue* value);
// Writes an absolute key; false when the master does not answer.
bool set(const std::string& key, const XmlRpc::XmlRpcValue& value);

}  // namespace ros_parameters
