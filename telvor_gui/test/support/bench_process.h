#pragma once
// Small helpers of the timing programs in bench/: wall-clock seconds,
// megabytes, medians and percentiles, and running a measurement in a process of its own (so that
// each gets its own peak resident memory; read it there with
// residentHighWaterBytes, as getrusage's peak of a spawned process also
// counts the parent's).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace telvor_test {

using BenchClock = std::chrono::steady_clock;

inline double secondsSince(BenchClock::time_point start) {
  return std::chrono::duration<double>(BenchClock::now() - start).count();
}

inline double megabytes(uint64_t bytes) {
  return double(bytes) / (1024.0 * 1024.0);
}

// The middle value (the mean of the two middle ones for an even count);
// 0 for none.
double median(std::vector<double> values);
// The value below which `fraction` of the values lie (nearest rank).
double percentile(std::vector<double> values, double fraction);

// The machine as a timing program finds it: "8 cores, load average 1.20
// 0.90 0.75", for the figures it prints.
std::string machineLoad();

// Runs `arguments[0]` with the arguments (and this process's environment),
// waits for it and flushes this process's standard output; its exit code,
// or 1 when it could not be started or did not exit.
int runProgram(const std::vector<std::string>& arguments);

// The same with the program's standard output and error read into
// `output` (replaced) instead of passed through; with `cpuSeconds`, also the
// processor time (user and system) the program used, from its resource
// usage at exit.
int captureProgram(const std::vector<std::string>& arguments, std::string* output,
                   double* cpuSeconds = nullptr);

}  // namespace telvor_test
