// The frame: the upload's conversion of a 320 x 240 display (16-bit, and a 24-bit picture
// as the "Direct Write" and texture conversions make it) beside memcpy of the same VRAM
// rows in the same run, the whole uploadToCard with a null Glide table, and presentFrame's
// own cost with a null Glide table and nothing asked for beyond the swap.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/frame_present.h"
#include "framebuffer/card_sync.h"
#include "framebuffer/image_transfer.h"
#include "glide/glide_test_seam.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "settings/settings.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

void fillVram() {
  for (int32_t i = 0; i < kVramPixels; ++i) vram[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 2654435761u >> 9);
}

// A render context that is open on a null Glide table (every slot does nothing; the context
// check finds the context in place).
void nullCard(bool colour24, uint8_t mdecFormat = setting::kMdecTexture) {
  resetGlideBinding();
  glide.grSelectContext = [](GrContext_t) -> FxBool { return FXTRUE; };
  fillVram();
  renderContext.glideContext = 1;
  renderContext.screenWidth = 640;
  renderContext.screenHeight = 480;
  renderContext.scaleX = 2.0f;
  renderContext.scaleY = 2.0f;
  display.displayWidth = kWidth;
  display.displayHeight = kHeight;
  display.colour24 = colour24;
  activeSettings().mdecFormat = mdecFormat;
}

// memcpy of `rowBytes` from each of the 240 VRAM rows, the bytes a conversion reads.
void copyRows(benchmark::State& state, size_t rowBytes) {
  fillVram();
  std::vector<uint8_t> out(rowBytes * kHeight);
  const auto* src = reinterpret_cast<const uint8_t*>(vram.data());
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(out.data() + y * rowBytes, src + static_cast<size_t>(y) * kVramWidth * 2, rowBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rowBytes) * kHeight);
}

void BM_Memcpy16BitRows(benchmark::State& state) { copyRows(state, kWidth * 2); }
BENCHMARK(BM_Memcpy16BitRows);
void BM_Memcpy24BitRows(benchmark::State& state) { copyRows(state, kWidth * 3); }
BENCHMARK(BM_Memcpy24BitRows);

// Bytes processed: the VRAM bytes read, as for memcpy.
void convert(benchmark::State& state, UploadPixel kind, size_t readBytesPerPixel) {
  fillVram();
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * uploadPixelBytes(kind));
  for (auto _ : state) {
    convertDisplayPixels(out.data(), 0, 0, kWidth, kHeight, kind);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readBytesPerPixel) * kWidth * kHeight);
}
void BM_Convert16Bit(benchmark::State& state) { convert(state, UploadPixel::argb1555, 2); }
BENCHMARK(BM_Convert16Bit);
void BM_Convert24BitDirect(benchmark::State& state) { convert(state, UploadPixel::direct, 3); }
BENCHMARK(BM_Convert24BitDirect);
void BM_Convert24BitRgb565(benchmark::State& state) { convert(state, UploadPixel::rgb565, 3); }
BENCHMARK(BM_Convert24BitRgb565);
void BM_Convert24Bit8888(benchmark::State& state) { convert(state, UploadPixel::argb8888, 3); }
BENCHMARK(BM_Convert24Bit8888);

// The whole upload: conversion, tiles built and handed to the (null) card.
void upload(benchmark::State& state, bool colour24, uint8_t mdecFormat, size_t readBytesPerPixel) {
  nullCard(colour24, mdecFormat);
  for (auto _ : state) {
    gpu.uploadPending = true;
    selectDisplayArea(true);
    uploadToCard(true);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readBytesPerPixel) * kWidth * kHeight);
}
void BM_UploadToCard16Bit(benchmark::State& state) { upload(state, false, setting::kMdecTexture, 2); }
BENCHMARK(BM_UploadToCard16Bit);
void BM_UploadToCard24BitDirect(benchmark::State& state) {
  upload(state, true, setting::kMdecDirectWrite, 3);
}
BENCHMARK(BM_UploadToCard24BitDirect);
void BM_UploadToCard24BitTexture(benchmark::State& state) { upload(state, true, setting::kMdecTexture, 3); }
BENCHMARK(BM_UploadToCard24BitTexture);

// presentFrame with nothing to upload and no setting asking for more than the swap.
void BM_PresentFrame(benchmark::State& state) {
  nullCard(false);
  for (auto _ : state) {
    presentFrame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentFrame);

}  // namespace

BENCHMARK_MAIN();
