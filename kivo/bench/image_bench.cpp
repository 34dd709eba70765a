// PNG encoding and decoding of map-sized grey images, and the 16-bit
// normalisation, swept over 500², 2000² and 4000² pixels.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/kivo_image_u16.h"
#include "image/png_codec.h"

namespace {

// A map-like pattern: free space, walls every 40 cells, unknown border.
std::vector<uint8_t> mapPixels(int side) {
  std::vector<uint8_t> pixels(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t value = 254;
      if (x % 40 == 0 || y % 40 == 0)
        value = 0;
      // Tested last so that the border wins over the walls: the pixel at x = 0, y = 100 lies on a
      // wall line but ends up 205. The first wall that shows is therefore the one at 40.
      if (x < 20 || y < 20 || x >= side - 20 || y >= side - 20)
        value = 205;
      pixels[size_t(y) * size_t(side) + size_t(x)] = value;
    }
  return pixels;
}

void BM_WriteGrayPng(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::vector<uint8_t> pixels = mapPixels(side);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // clear() keeps the capacity, so storage grown in one iteration is there for the next.
    out.clear();
    benchmark::DoNotOptimize(kivo::writeGrayPng(side, side, pixels.data(), &out, false));
  }
  // Counts raw pixels, one byte each, not the size of the PNG: side 2000 adds 4,000,000 bytes per
  // iteration however well the image compresses.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_WriteGrayPng)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ReadGrayPng(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::vector<uint8_t> pixels = mapPixels(side);
  std::vector<uint8_t> png;
  // The input is encoded once, before the loop, so only decoding is timed.
  kivo::writeGrayPng(side, side, pixels.data(), &png, false);
  for (auto _ : state) {
    int width = 0, height = 0;
    uint8_t* read = kivo::readGrayPngFromMemory(png.data(), png.size(), &width, &height);
    benchmark::DoNotOptimize(read);
    // The caller owns the returned buffer and releases it with free. This happens in every
    // iteration, inside the timing, or the decoded images would pile up.
    std::free(read);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_ReadGrayPng)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_NormalizeU16(benchmark::State& state) {
  const int side = int(state.range(0));
  std::vector<uint16_t> source(size_t(side) * size_t(side));
  uint32_t seed = 7;
  for (uint16_t& value : source) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 12 bits, 0 to 4095, so the values run from 1000 to 5095 and cover only part
    // of the 16-bit range.
    value = uint16_t(1000 + (seed >> 20));
  }
  std::vector<uint16_t> pixels;
  for (auto _ : state) {
    // Every iteration starts from the same unnormalised values; the copy that ensures this is kept
    // out of the measured time.
    state.PauseTiming();
    pixels = source;
    state.ResumeTiming();
    KivoImageU16::makeWithPixels(pixels.data(), side, side)->normalize();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_NormalizeU16)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
