// What the GPU core tells the layers above it. The core never includes those layers: at
// the moments named here it calls through this table, which the plugin's edge fills with
// the framebuffer, display, texture-cache, render-context and host-record functions at
// library load (host/core_events.cpp). Until then every entry does nothing, so the core
// alone works on VRAM and its own state.
#pragma once

#include <cstdint>

namespace gpu_events_detail {
inline void none() {}
inline void noneWith(bool) {}
}  // namespace gpu_events_detail

struct GpuEvents {
  // The displayed area must reach the card: select it (`current`: at the display start now,
  // else at the previous one) and upload it.
  void (*uploadDisplayArea)(bool current) = gpu_events_detail::noneWith;
  // An image load ended with an upload pending: upload the area selected before.
  void (*uploadSelectedArea)(bool current) = gpu_events_detail::noneWith;
  // The frame drawn so far is to be presented (display start moved, display changed).
  void (*presentFrame)() = gpu_events_detail::none;
  // Display start and drawing-area end both set in this frame (`flipMask` 3): a fill the
  // card was waiting to draw may be drawn now.
  void (*flipComplete)() = gpu_events_detail::none;
  // The display's colour depth changed: cached textures and the texture filter follow it.
  void (*colourDepthChanged)() = gpu_events_detail::none;
  // The displayed width or height changed: the screen scale follows it.
  void (*displaySizeChanged)() = gpu_events_detail::none;
  // The display mode changed (after the status word): the host's mode-change entry.
  void (*displayModeChanged)() = gpu_events_detail::none;
  // The video timing may have changed (display mode): the target frame rate follows it.
  void (*videoTimingChanged)() = gpu_events_detail::none;
  // A save state replaced VRAM: every cached texture may be stale.
  void (*vramReplaced)() = gpu_events_detail::none;
  // A save state's control words are about to be replayed: the render context is opened on
  // demand, as a host's control write would open it.
  void (*contextWanted)() = gpu_events_detail::none;
};
extern GpuEvents gpuEvents;

// A listener of what the core receives, for the GPU dump recorder: null unless a recording
// runs. DMA chains hand it the words they deliver, command by command and image run by
// image run, so a replay through the data port does what the chain did.
struct GpuTap {
  void (*deliveredWords)(const uint32_t* words, uint32_t count) = nullptr;
};
extern GpuTap gpuTap;
