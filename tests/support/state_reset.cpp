/*
 * Returns the plugin's global state to its load values by assigning a fresh record to each global,
 * then calling the reset functions of parts that need more than an assignment. Heap nodes are
 * released before the record that tracks them is overwritten, and notifications are wired once the
 * records are in place. The Glide binding and softglide come near the end, so a fixture must
 * install its recorder or bind softglide after this call.
 */
#include "support/state_reset.h"

#include "display/frame_pacing.h"
#include "display/frame_present.h"
#include "display/host_extras.h"
#include "framebuffer/card_sync.h"
#include "framebuffer/image_transfer.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "glide/glide_test_seam.h"
#include "render/context_state.h"
#include "host/core_events.h"
#include "host/host_interface.h"
#include "host/lifecycle.h"
#include "osd/osd.h"
#include "render/render_context.h"
#include "softglide.h"
#include "render/draw_env.h"
#include "render/held_quad.h"
#include "render/primitives.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softraster/soft_span.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory_test_seam.h"
#include "tools/system_report.h"
#if !defined(_WIN32) || defined(KESTRINE_HEADLESS_PLATFORM)
#include "platform/posix/headless.h"
#endif

// One line per subsystem record: `record = RecordType{};` (add yours here).
void resetAllState() {
  vram = Vram{};
  hostExtras = HostExtras{};
  display = DisplayState{};
  prevDisplay = DisplayState{};
  gpu = GpuState{};
  commandSizeTable = CommandSizeTable{};
  imageTransfer = ImageTransferState{};
  cardSync = CardSyncState{};
  frameState = FrameState{};
  pacing = PacingState{};
  osdState = OsdState{};
  osdLineY = 0;
  settingsRecords = SettingsRecords{};
  hotkeys = HotkeyTable{};
  settingsDerived = SettingsDerived{};
  settingsItemTable = SettingsItemTable{};
  // Tests may swap the allocator, for instance for one whose allocate returns nullptr; this keeps
  // such a swap from reaching the next test.
  textureNodeAllocator = defaultTextureNodeAllocator();
  releaseWindowTextures();  // gives the window chains' heap nodes back before the record goes
  texMemory = TextureMemoryState{};
  texCache = TextureCacheState{};
  texStats = TextureStats{};
  texRequest = TextureRequest{};
  // A plain value, not a record: the colour a palette entry of 0x8000 converts to in colour-key
  // mode.
  nearBlack = kNearBlackBasic;
  drawEnv = DrawEnv{};
  workVertices = WorkVertices{};
  cardVertices = CardVertexPool{};
  cardMapping = CardMapping{};
  clipState = ClipState{};
  renderStats = RenderStats{};
  renderState = RenderState{};
  renderCache = RenderStateCache{};
  heldQuad = HeldQuad{};
  rectValues = RectValues{};
  softTexColour = SoftTexColour{};
  spanTable = SpanTable{};
  softRaster = SoftRasterState{};
  lifecycle = LifecycleState{};
  hostInterface = HostInterfaceState{};
  renderContext = RenderContext{};
  contextMachine = ContextMachine{};
  // Has to follow the assignments above, which could otherwise wipe what it fills in.
  wireNotifications();  // the tables as library load fills them
  releaseReports();
  forgetCpuInfo();
  resetGlideBinding();  // releases a bound library or provider, every slot inert
  sgReset();            // softglide: no context, card model from the environment, trace off
#if !defined(_WIN32) || defined(KESTRINE_HEADLESS_PLATFORM)
  platform::headless = platform::HeadlessState{};
#endif
}
