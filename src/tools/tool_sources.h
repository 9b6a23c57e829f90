// What the report and the snapshot read from the plugin's edge above them: whether Glide
// was found and bound, and the screen the render context opened. The edge defines the
// record (host/tool_sources.cpp); nothing here includes it.
#pragma once

#include <cstdint>

struct ScreenFacts {
  int32_t width = 0;      // screen pixels of the open render context, 0 when none
  int32_t height = 0;
  bool pixels32 = false;  // the card renders 0xAARRGGBB pixels (pixel-format extension), else RGB565
};

struct ToolSources {
  bool (*glideReady)();    // Glide found and bound by the last GPUinit that did work
  ScreenFacts (*screen)();
};
extern const ToolSources toolSources;
