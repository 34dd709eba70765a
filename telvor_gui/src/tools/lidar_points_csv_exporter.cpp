#include "tools/lidar_points_csv_exporter.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>
#include <QString>
#include <pluginlib/exceptions.hpp>

#include <quor_msgs/quor_laser_scan.h>

#include "messages/laser_scan.h"
#include "progress/progress_counter.h"
#include "progress/progress_stage.h"
#include "tools/bag_pass_progress.h"
#include "tools/bag_pass_view.h"
#include "tools/checked_bag.h"
#include "tools/output_path_guard.h"
#include "tools/scan_beam.h"
#include "tools/stored_message_locator.h"
#include "tools/text_output_file.h"

namespace {

constexpr const char* kScanTopic = "/horizontal_laser_2d/scan";
constexpr const char* kQuorLaserScanMd5 = "39ddcf769f7e1dcbcc8c43f769851443";
constexpr const char* kTargetFrame = "base_link";
constexpr const char* kCancelled = "The export was cancelled.";

// A decoded beam: range, angle, time and intensity.
constexpr uint64_t kBytesPerBeam = 7;
// A scan of millions of beams reports this often while its points are
// written, so the window is painted and Cancel is heard meanwhile.
constexpr uint32_t kBeamsPerReport = uint32_t(1) << 16;

// A scan of the bag, decoded or as its place in the bag.
struct KeptScan {
  boost::shared_ptr<quor_msgs::QuorLaserScan> decoded;
  std::optional<rosbag::MessageInstance> place;
  rosbag::IndexEntry entry;
};

}  // namespace

bool LidarPointsCsvExporter::exportCsv(const char* bagPath, const char* csvPath,
                                       const std::string& readPath, kivo::WorkProgress* progress) {
  tfFinder.clear();
  errorText = "No error.";
  const std::string bagFile = bagPath ? bagPath : "";
  const std::string csvFile = csvPath ? csvPath : "";
  const QString csvName = QString::fromUtf8(csvFile.c_str());
  if (outputWouldReplaceBag(bagFile, csvName)) {
    errorText = "Refused to write the csv file over the bag or its side file: " + csvFile;
    return false;
  }

  try {
    // Checking and opening the bag take a moment on a long recording: the
    // window is painted before and while they run beside this thread.
    if (!kivo::reportProgress(progress, 0, 1)) {
      errorText = kCancelled;
      return false;
    }
    const std::string& path = readPath.empty() ? bagFile : readPath;
    quor::CheckedBag checked(
        path, {}, [progress] { return kivo::reportProgress(progress, 0, 1); },
        [progress] { progress->whileStopping(); });
    if (checked.stopped()) {
      errorText = kCancelled;
      return false;
    }
    rosbag::Bag& bag = checked.bag();

    // One pass puts every transform into the buffer and keeps the scans
    // decoded until the buffer holds the whole bag. Past heldScanBytes of
    // decoded beams the later scans are kept as their places in the bag and
    // decoded one at a time while the file is written: a bag of gigabytes
    // of scans is never held whole.
    std::vector<KeptScan> scans;
    uint64_t heldBytes = 0;
    std::optional<quor::StoredMessageLocator> storedMessages;
    // A read of many megabytes keeps the window painted meanwhile.
    const auto read = [&](const rosbag::MessageInstance& message, const rosbag::IndexEntry& entry,
                          const std::function<void()>& reading) {
      if (largeRead && storedMessages->readIsLarge(message, entry)) {
        largeRead(reading);
      } else {
        reading();
      }
    };
    // Reading the bag takes most of the time, writing the points the rest.
    kivo::ProgressStage reading(progress, 0, 700, 1000);
    kivo::ProgressStage writing(progress, 700, 1000, 1000);
    {
      quor::BagPassView view(bag,
                             quor::BagPassView::topicFilter({"/tf", "/tf_static", kScanTopic}));
      storedMessages.emplace(checked.recordCheck(), path, view.connections(),
                             quor::StoredMessageLocator::kLargeChunkBytes);
      quor::BagPassProgress passProgress(reading.get(), checked.recordCheck(), view.size());
      const std::function<bool()> poll = [&passProgress] { return passProgress.poll(); };
      if (!passProgress.begin()) {
        errorText = kCancelled;
        return false;
      }
      for (auto at = view.begin(); at != view.end(); ++at) {
        const rosbag::MessageInstance& message = *at;
        const rosbag::IndexEntry& entry = at.indexEntry();
        if (!passProgress.next(message.getTime()) || !checked.checkBefore(message, poll)) {
          errorText = kCancelled;
          return false;
        }
        if (message.getTopic() != kScanTopic) {
          read(message, entry, [&] { tfFinder.addMessage(message, *storedMessages, entry); });
        } else if (message.getMD5Sum() == kQuorLaserScanMd5) {
          if (heldBytes > heldScanBytes) {
            scans.push_back({nullptr, message, entry});
            continue;
          }
          boost::shared_ptr<quor_msgs::QuorLaserScan> scan;
          read(message, entry, [&] {
            scan = storedMessages->instantiate<quor_msgs::QuorLaserScan>(message, entry);
          });
          if (scan) {
            heldBytes += kBytesPerBeam * telvor_gui::laserScanPointCount(*scan);
            scans.push_back({std::move(scan), std::nullopt, entry});
          }
        }
      }
    }
    if (scans.empty()) {
      errorText = "No `/horizontal_laser_2d/scan` message found.";
      return false;
    }

    quor::TextOutputFile output(csvName);
    if (!output.open()) {
      errorText = "Fail to open csv file for write: " + csvFile;
      return false;
    }
    static const char kHeader[] = "x,y,intensity\n";
    output.append(kHeader, sizeof(kHeader) - 1);

    // Time zero asks for the latest transform the buffer holds, so every
    // scan of one frame takes the same one: looked up once per frame.
    std::map<std::string, std::optional<Transform3f>> transforms;
    // Three "%f" floats of any size fit: at most 48 characters each.
    char line[256];
    kivo::ProgressCounter scansWritten(writing.get(), scans.size(), 64);
    uint64_t scansBegun = 0;
    for (KeptScan& kept : scans) {
      if (!scansWritten.step()) {
        errorText = kCancelled;
        return false;
      }
      const uint64_t scanIndex = scansBegun++;
      boost::shared_ptr<quor_msgs::QuorLaserScan> scan = std::move(kept.decoded);
      if (!scan) {
        checked.checkBefore(*kept.place);
        read(*kept.place, kept.entry, [&] {
          scan = storedMessages->instantiate<quor_msgs::QuorLaserScan>(*kept.place, kept.entry);
        });
        if (!scan) {
          continue;
        }
      }
      auto found = transforms.find(scan->header.frame_id);
      if (found == transforms.end()) {
        Transform3f transform;
        std::optional<Transform3f> result;
        if (tfFinder.lookupTransform3f(ros::Time(), scan->header.frame_id, kTargetFrame,
                                       transform)) {
          result = transform;
        }
        found = transforms.emplace(scan->header.frame_id, result).first;
      }
      if (!found->second) {
        continue;
      }
      const Transform3f& transform = *found->second;
      const uint32_t count = telvor_gui::laserScanPointCount(*scan);
      for (uint32_t i = 0; i < count; ++i) {
        if (i % kBeamsPerReport == kBeamsPerReport - 1 &&
            !kivo::reportProgress(writing.get(), scanIndex, scans.size())) {
          errorText = kCancelled;
          return false;
        }
        const ScanBeamPoint beam = scanBeamPoint(scan->ranges[i], scan->angles[i]);
        const kivo::Vec3T<float> point =
            transform.rotation.rotate({beam.x, beam.y, 0.0f}) + transform.translation;
        const bool inside = minX <= point.x && point.x < maxX && minY <= point.y && point.y < maxY;
        if (!inside) {
          continue;
        }
        const float intensity = float(scan->intensities[i]) / 255.0f;
        const int length = std::snprintf(line, sizeof(line), "%f, %f, %f\n", double(point.x),
                                         double(point.y), double(intensity));
        output.append(line, size_t(length));
      }
    }
    bag.close();
    if (!output.commit([&writing] { return kivo::reportProgress(writing.get(), 1, 1); })) {
      errorText = writing.stopped() ? kCancelled : "Fail to write csv file: " + csvFile;
      return false;
    }
  } catch (const quor::BagDamagedError& e) {
    errorText = e.what();
    return false;
  } catch (const rosbag::BagException& e) {
    errorText = std::string("rosbag::BagException, e.what()") + e.what();
    return false;
  } catch (const pluginlib::PluginlibException& e) {
    errorText = std::string("pluginlib::ClassLoaderException, e.what()") + e.what();
    return false;
  } catch (const ros::serialization::StreamOverrunException& e) {
    errorText = std::string("A `/horizontal_laser_2d/scan` message is shorter than its layout: ") +
                e.what();
    return false;
  } catch (const std::exception& e) {
    errorText = std::string("Failed to read the bag: ") + e.what();
    return false;
  }
  return true;
}
