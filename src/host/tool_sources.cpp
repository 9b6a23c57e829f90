// The facts the report and the snapshot read from the lifecycle and the render context.
#include "tools/tool_sources.h"

#include "host/lifecycle.h"
#include "render/render_context.h"

namespace {

bool glideReadyNow() { return lifecycle.glideReady; }

ScreenFacts screenNow() {
  ScreenFacts s;
  s.width = renderContext.screenWidth;
  s.height = renderContext.screenHeight;
  s.pixels32 = renderContext.pixelFormat32;
  return s;
}

}  // namespace

const ToolSources toolSources{&glideReadyNow, &screenNow};
