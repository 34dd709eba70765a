// Base64 throughput over payload sizes from a V2X message to a map image.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/base64.h"

namespace {

std::vector<uint8_t> payload(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    // A linear congruential step from a fixed seed gives the same bytes in every run. The top
    // eight bits are taken because the low bits of such a generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = payload(size_t(state.range(0)));
  // Allocated once, outside the timed loop. For 64 bytes the length is (64 + 2) / 3 * 4 = 88
  // characters.
  std::string text(kivo::base64EncodedLength(bytes.size()), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(kivo::base64Encode(bytes.data(), bytes.size(), &text[0]));
    // Makes the compiler treat the buffer as read, so the writes into it cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

void BM_Base64Decode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = payload(size_t(state.range(0)));
  std::string text(kivo::base64EncodedLength(bytes.size()), '\0');
  kivo::base64Encode(bytes.data(), bytes.size(), &text[0]);
  std::vector<uint8_t> out(bytes.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(kivo::base64Decode(text.data(), text.size(), out.data()));
    benchmark::ClobberMemory();
  }
  // Counts the characters read, not the bytes produced, so the figure is about 4/3 of the decoded
  // rate.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
