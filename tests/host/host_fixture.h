// A host stand-in for the lifecycle tests: a virtual host window, the registry kept in
// memory, and Glide supplied in-process by a recording table through the plugin's own
// loader (or made absent by hiding one of its functions).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glide/glide_test_seam.h"
#include "host/lifecycle.h"
#include "render/render_context.h"
#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KESTRINE_REGISTRY_FILE", ":memory:", 1);
    resetAllState();
    platform::reloadRegistry();
    rec.activate();
    provider = GlideProvider{&HostFixture::lookup, this, &HostFixture::unload};
    setGlideProvider(&provider);
    window = platform::createVirtualWindow("host", kHostRect, kHostStyle, kHostMenu);
  }
  void TearDown() override { resetAllState(); }

  // Glide present but unbindable: one function missing.
  void makeGlideAbsent() { hidden = "grFlush"; }

  static void* lookup(const char* name, void* context) {
    auto* self = static_cast<HostFixture*>(context);
    if (self->hidden && std::strcmp(name, self->hidden) == 0) return nullptr;
    return RecordingGlide::lookup(name, nullptr);
  }
  static void unload(void* context) { ++static_cast<HostFixture*>(context)->unloads; }

  platform::VirtualWindow& win() { return *platform::virtualWindow(window); }

  static constexpr platform::Rect kHostRect{40, 30, 40 + 700, 30 + 520};
  static constexpr uint32_t kHostStyle =
      platform::styleOverlappedWindow | platform::styleVisible;
  static inline const platform::MenuHandle kHostMenu =
      reinterpret_cast<platform::MenuHandle>(uintptr_t{0x4D0});

  RecordingGlide rec;
  GlideProvider provider;
  const char* hidden = nullptr;
  int unloads = 0;
  platform::WindowHandle window = nullptr;
};
