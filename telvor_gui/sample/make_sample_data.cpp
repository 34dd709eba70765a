// make_sample_data: writes the sample static map and recording into a
// folder, for a first look at the program and for its end-to-end tests.
//
//   make_sample_data DIR [--seconds S] [--map-size WIDTHxHEIGHT] [--lz4 | --bz2]
//                    [--rates sample|usual] [--local-maps costmaps|grids|1hz-grids]
//
// DIR gets "sample_map.json" with "sample_map.png" (the map and its
// overlays) and "R1_sample.bag" (a robot driving its rounds on that map,
// 300 s by default, in uncompressed chunks unless --lz4 or --bz2). The
// sensors are recorded at the sample's light rates unless "--rates usual"
// asks for a robot's usual ones (see sample_recording.h), with local
// costmaps around the robot unless --local-maps asks for obstacle grids
// ("grids") or their one-hertz kinds ("1hz-grids"). The folder is made when
// missing; files of these names in it are replaced.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include <ros/time.h>

#include "sample_recording.h"
#include "sample_site.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make_sample_data DIR [--seconds S] [--map-size WIDTHxHEIGHT] "
               "[--lz4 | --bz2] [--rates sample|usual]\n"
               "       [--local-maps costmaps|grids|1hz-grids]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return usage();
  telvor_sample::SampleOptions options;
  std::string folder;
  bool compressionGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      options.seconds = std::strtod(argv[++i], &end);
      if (*end || !(options.seconds > 0 && options.seconds <= 24 * 3600))
        return usage();
    } else if (arg == "--map-size" && i + 1 < argc) {
      int width = 0;
      int height = 0;
      char extra = 0;
      if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &extra) != 2 || width < 400 ||
          height < 400 || width > 20000 || height > 20000)
        return usage();
      options.mapWidth = width;
      options.mapHeight = height;
    } else if ((arg == "--lz4" || arg == "--bz2") && !compressionGiven) {
      options.compression =
          arg == "--lz4" ? telvor_test::BagCompression::Lz4 : telvor_test::BagCompression::Bz2;
      compressionGiven = true;
    } else if (arg == "--rates" && i + 1 < argc) {
      const std::string rates = argv[++i];
      if (rates != "sample" && rates != "usual")
        return usage();
      options.rates =
          rates == "usual" ? telvor_sample::SampleRates::Usual : telvor_sample::SampleRates::Sample;
    } else if (arg == "--local-maps" && i + 1 < argc) {
      const std::string kind = argv[++i];
      if (kind == "costmaps")
        options.localMaps = telvor_sample::LocalMaps::Costmaps;
      else if (kind == "grids")
        options.localMaps = telvor_sample::LocalMaps::ObstacleGrids;
      else if (kind == "1hz-grids")
        options.localMaps = telvor_sample::LocalMaps::OneHertzObstacleGrids;
      else
        return usage();
    } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
      folder = arg;
    } else {
      return usage();
    }
  }
  if (folder.empty())
    return usage();

  ros::Time::init();
  const auto start = std::chrono::steady_clock::now();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "make_sample_data: cannot make %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  const telvor_sample::SampleSite site(options.mapWidth, options.mapHeight);
  const std::string base = folder + "/sample_map";
  if (!telvor_sample::writeSampleMap(site, base)) {
    std::fprintf(stderr, "make_sample_data: cannot write %s.json and %s.png\n", base.c_str(),
                 base.c_str());
    return 1;
  }
  const std::string bag = folder + "/R1_sample.bag";
  telvor_test::RecordingFigures figures;
  try {
    figures = telvor_sample::writeSampleRecording(site, bag, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_data: cannot write %s: %s\n", bag.c_str(), e.what());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "make_sample_data: wrote %s.json, %s.png (%d x %d cells, %zu rooms) and %s "
      "(%.0f s, %llu messages, %.1f MB) in %.1f s\n",
      base.c_str(), base.c_str(), site.width(), site.height(), site.rooms().size(), bag.c_str(),
      options.seconds, (unsigned long long)figures.messages,
      double(figures.bodyBytes) / (1024.0 * 1024.0), seconds);
  return 0;
}
