// The functions the host calls, by their host-interface names: stdcall on Windows and
// exported there by undecorated names through gpuKestrine.def. Each hands over to the
// lifecycle or the ports.
#include <cstdint>

#include "display/frame_pacing.h"
#include "display/host_extras.h"
#include "host/host_interface.h"
#include "host/lifecycle.h"
#include "host/port_entries.h"
#include "host/window_proc.h"

#if defined(_WIN32)
// Exported through gpuKestrine.def by the undecorated names only.
#define KESTRINE_EXPORT extern "C"
#else
// C linkage keeps the names unmangled, as a host that looks them up by string needs; default
// visibility keeps them exported even when the build hides symbols by default.
#define KESTRINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// The cast changes only the type: the value the host sent reaches the lifecycle as it came.
platform::WindowHandle windowOf(HostWord handle) {
  return reinterpret_cast<platform::WindowHandle>(handle);
}
}  // namespace

// With stdcall on 32-bit Windows the callee pops its own arguments, so changing an export's
// parameters or dropping KESTRINE_CALL would unbalance the host's stack.
KESTRINE_EXPORT const char* KESTRINE_CALL PSEgetLibName() { return kLibName; }
KESTRINE_EXPORT uint32_t KESTRINE_CALL PSEgetLibType() { return kLibTypeGpu; }
KESTRINE_EXPORT uint32_t KESTRINE_CALL PSEgetLibVersion() { return kLibVersion; }

KESTRINE_EXPORT int32_t KESTRINE_CALL GPUinit() { return gpuInit(); }
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUshutdown() { return gpuShutdown(); }
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUopen(HostWord window) { return gpuOpen(windowOf(window)); }
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUclose() { return gpuClose(); }
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUconfigure() { return gpuConfigure(); }
KESTRINE_EXPORT void KESTRINE_CALL GPUabout() { gpuAbout(); }
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUtest() { return gpuTest(); }

KESTRINE_EXPORT void KESTRINE_CALL GPUwriteData(uint32_t word) { portWriteData(word); }
// The count is in 32-bit words, not bytes: 4 covers 16 bytes.
KESTRINE_EXPORT void KESTRINE_CALL GPUwriteDataMem(uint32_t* words, int32_t count) {
  portWriteDataMem(words, count);
}
KESTRINE_EXPORT void KESTRINE_CALL GPUwriteStatus(uint32_t word) { portWriteStatus(word); }
KESTRINE_EXPORT uint32_t KESTRINE_CALL GPUreadStatus() { return portReadStatus(); }
KESTRINE_EXPORT uint32_t KESTRINE_CALL GPUreadData() { return portReadData(); }
KESTRINE_EXPORT void KESTRINE_CALL GPUreadDataMem(uint32_t* dest, int32_t count) {
  portReadDataMem(dest, count);
}
// The chain start is a byte address, while the two slice calls take a word index: byte address
// 0x1000 is the same place as index 0x400.
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUdmaChain(uint32_t* ram, uint32_t address) {
  return portDmaChain(ram, address);
}
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUdmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count) {
  return portDmaSliceIn(ram, index, count);
}
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUdmaSliceOut(uint32_t* ram, uint32_t index,
                                                     uint32_t count) {
  return portDmaSliceOut(ram, index, count);
}
KESTRINE_EXPORT void KESTRINE_CALL GPUsetMode(uint32_t mode) { gpuSetMode(mode); }
KESTRINE_EXPORT uint32_t KESTRINE_CALL GPUgetMode() { return gpuGetMode(); }
KESTRINE_EXPORT void KESTRINE_CALL GPUupdateLace() { portUpdateLace(); }
KESTRINE_EXPORT void KESTRINE_CALL GPUmakeSnapshot() { gpuMakeSnapshot(); }
KESTRINE_EXPORT void KESTRINE_CALL GPUdisplayFlags(uint32_t flags) { gpuDisplayFlags(flags); }
// The host must set the record's version to 1 before a save as well as a load, since freeze checks
// it before filling anything. For a slot report the record is just a 32-bit number, and slot 3 is
// kept for display as 4.
KESTRINE_EXPORT int32_t KESTRINE_CALL GPUfreeze(uint32_t type, void* record) {
  return portFreeze(type, record);
}
// Optional export some hosts call (ePSXe): bit 0 clear runs without the frame limiter,
// set paces again; the stored settings are not touched.
KESTRINE_EXPORT void KESTRINE_CALL GPUsetframelimit(unsigned long option) {
  // An unsigned long has 32 bits on Windows but 64 on 64-bit Linux; the cast keeps the low 32, so
  // bit 0 survives on both.
  setFrameLimit(static_cast<uint32_t>(option));
}

// The optional exports of newer hosts; a host that calls none of them sees no difference.
KESTRINE_EXPORT void KESTRINE_CALL GPUgetScreenPic(unsigned char* pixels) { getScreenPic(pixels); }
KESTRINE_EXPORT void KESTRINE_CALL GPUshowScreenPic(unsigned char* pixels) { showScreenPic(pixels); }
KESTRINE_EXPORT void KESTRINE_CALL GPUdisplayText(char* text) { displayHostText(text); }
KESTRINE_EXPORT void KESTRINE_CALL GPUsetfix(unsigned long fix) {
  setHostFixes(static_cast<uint32_t>(fix));
}
KESTRINE_EXPORT void KESTRINE_CALL GPUcursor(int player, int x, int y) { setCursor(player, x, y); }
KESTRINE_EXPORT void KESTRINE_CALL GPUvisualVibration(unsigned long small, unsigned long big) {
  visualVibration(static_cast<uint32_t>(small), static_cast<uint32_t>(big));
}
KESTRINE_EXPORT void KESTRINE_CALL GPUkeypressed(int key) {
  // Going through unsigned first prevents sign extension: on a 64-bit build a key of -1 arrives as
  // 0xFFFFFFFF, not as a word with all 64 bits set.
  hostKeyPressed(static_cast<std::uintptr_t>(static_cast<unsigned>(key)));
}

KESTRINE_EXPORT int32_t KESTRINE_CALL psepIdentify(HostWord window, PluginIdentification* record) {
  // Unlike GPUopen, this passes the window on as the raw host word, without windowOf.
  return identifyPlugin(window, record);
}
KESTRINE_EXPORT int32_t KESTRINE_CALL psepInitialize(HostWord* record) {
  // The record is addressed as pointer-sized words. The status word lives in word 8 of the current
  // record, so that memory must stay valid while statusHome points into it.
  return initializeHostRecord(record);
}
