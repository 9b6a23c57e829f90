#include "gpu/control_port.h"

#include "gpu/data_port.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"

namespace {

// Control command numbers (bits 24-31 of a control word).
enum ControlCommand : uint8_t {
  kReset = 0x00,
  kResetCommandBuffer = 0x01,
  kDisplayEnable = 0x03,
  kDmaDirection = 0x04,
  kDisplayStart = 0x05,
  kHorizontalRange = 0x06,
  kVerticalRange = 0x07,
  kDisplayMode = 0x08,
  kGpuInfo = 0x10,
};

// Reply of a GPU-information request for an unknown or version item.
constexpr uint32_t kInfoReplyVersion = 2;

inline void setStatusBit(uint32_t bit, bool on) {
  if (on)
    statusWord() |= bit;
  else
    statusWord() &= ~bit;
}

// GP1 0x03: display enable; bit 0 set switches the display off.
void displayEnable(uint32_t word) {
  const bool disabled = (word & 1) != 0;
  const bool changed = disabled != display.displayDisabled;
  prevDisplay.displayDisabled = display.displayDisabled;
  display.displayDisabled = disabled;
  setStatusBit(status::kDisplayDisabled, disabled);
  if (changed)
    gpu.enablePending = true;
  else if (!gpu.enablePending)
    return;
  if (!disabled && !gpu.frameDrawn) {
    // Switched on with nothing drawn: what the card shows must come from VRAM.
    gpu.uploadPending = true;
    gpu.displayWritten = true;
    gpuEvents.uploadDisplayArea(display.interlaced);
  }
}

// GP1 0x04: DMA direction. 2 streams image-load data, 3 reads a store out.
void dmaDirection(uint32_t word) {
  const uint32_t d = word & 3;
  gpu.writeMode = d == 2 ? WriteMode::imageLoad : WriteMode::commands;
  gpu.readMode = d == 3 ? ReadMode::imageStore : ReadMode::latch;
  statusWord() = (statusWord() & ~status::kDmaDirection) | (d << 29);
}

// GP1 0x05: start of the displayed area in VRAM.
void displayStart(uint32_t word) {
  const auto x = static_cast<int16_t>(word & 0x3FF);
  const auto y = static_cast<int16_t>((word >> 10) & 0x3FF);
  gpu.geometryDirty = true;
  const bool changed = x != display.displayX || y != display.displayY;
  if (changed) {
    prevDisplay.displayX = display.displayX;
    prevDisplay.displayY = display.displayY;
    display.displayX = x;
    display.displayY = y;
  }
  if (!display.interlaced && (changed || display.colour24)) gpuEvents.presentFrame();
  gpu.flipMask |= 1;
  if (gpu.flipMask == 3) gpuEvents.flipComplete();
}

// GP1 0x06: horizontal display range, kept as a width in pixels.
void horizontalRange(uint32_t word) {
  const int32_t x1 = static_cast<int32_t>(word & 0xFFF);
  const int32_t x2 = static_cast<int32_t>((word >> 12) & 0xFFF);
  prevDisplay.hRange = display.hRange;
  display.hRange = static_cast<int16_t>((x2 - x1) / 10);  // truncated toward zero
}

// GP1 0x07: vertical display range, which sets the displayed height.
void verticalRange(uint32_t word) {
  const int32_t y1 = static_cast<int32_t>(word & 0x3FF);
  const int32_t y2 = static_cast<int32_t>((word >> 10) & 0x3FF);
  const auto r = static_cast<int16_t>(y2 - y1);
  const int16_t old = display.vRange;
  prevDisplay.vRange = old;
  display.vRange = r;
  if (r == old) return;
  prevDisplay.displayHeight = display.displayHeight;
  display.displayHeight = static_cast<int16_t>(display.doubleHeight ? 2 * r : r);
  gpu.geometryDirty = true;
  displayChangeFollowUp();
}

// GP1 0x08: display mode.
void displayMode(uint32_t word) {
  prevDisplay.pal = display.pal;
  prevDisplay.doubleHeight = display.doubleHeight;
  prevDisplay.colour24 = display.colour24;
  prevDisplay.interlaced = display.interlaced;
  prevDisplay.displayWidth = display.displayWidth;

  display.colour24 = (word >> 4) & 1;
  display.interlaced = (word >> 5) & 1;
  display.displayWidth = displayWidthTable[((word >> 6) & 1) * 4 + (word & 3)];
  display.doubleHeight = (word >> 2) & 1;
  display.pal = (word >> 3) & 1;

  if (display.doubleHeight != prevDisplay.doubleHeight) {
    prevDisplay.displayHeight = display.displayHeight;
    display.displayHeight =
        static_cast<int16_t>(display.doubleHeight ? 2 * display.vRange : display.vRange);
  }
  if (display.displayWidth == prevDisplay.displayWidth &&
      display.doubleHeight == prevDisplay.doubleHeight && display.pal == prevDisplay.pal &&
      display.colour24 == prevDisplay.colour24 &&
      display.interlaced == prevDisplay.interlaced)
    return;

  uint32_t s = statusWord() & ~(status::kHorizontalRes2 | status::kHorizontalRes1);
  s |= ((word >> 6) & 1) << 16;
  s |= (word & 3) << 17;
  s |= status::kFieldBit;
  s &= ~(status::kDoubleHeight | status::kPal | status::kColour24 | status::kInterlaced);
  if (display.doubleHeight) s |= status::kDoubleHeight;
  if (display.pal) s |= status::kPal;
  if (display.colour24) s |= status::kColour24;
  if (display.interlaced) s |= status::kInterlaced;
  statusWord() = s;
  gpuEvents.displayModeChanged();

  if (display.colour24 != prevDisplay.colour24) {
    // The previous display start is kept in 16-bit pixel units of the old depth.
    const int32_t px = prevDisplay.displayX;
    prevDisplay.displayX = static_cast<int16_t>(display.colour24 ? px * 3 / 2 : px * 2 / 3);
  }
  gpu.geometryDirty = true;
  gpuEvents.videoTimingChanged();
  displayChangeFollowUp();
}

// GP1 0x10: GPU information, replied through the read latch.
void gpuInfo(uint32_t word) {
  const uint32_t item = word & 0xFF;
  uint32_t reply = kInfoReplyVersion;
  switch (item) {
    case 0:
    case 1:
    case 3:
      reply = static_cast<uint32_t>(static_cast<uint16_t>(display.drawTop)) * 1024 +
              static_cast<uint16_t>(display.drawLeft);
      break;
    case 4:
      reply = static_cast<uint32_t>(static_cast<uint16_t>(display.drawBottom)) * 1024 +
              static_cast<uint16_t>(display.drawRight);
      break;
    case 5:
    case 6:
      reply = ((static_cast<uint32_t>(display.drawOffsetY) & 0x7FF) << 11) |
              (static_cast<uint32_t>(display.drawOffsetX) & 0x7FF);
      break;
    default:
      break;
  }
  gpu.readLatch = reply;
}

}  // namespace

void displayChangeFollowUp() {
  if (display.colour24 != prevDisplay.colour24) gpuEvents.colourDepthChanged();
  gpuEvents.displaySizeChanged();
  gpuEvents.presentFrame();
}

void writeStatus(uint32_t word) {
  gpu.controlWords[word >> 24] = word;
  switch (static_cast<uint8_t>(word >> 24)) {
    // Both resets end an image transfer in progress and drop a half-built command, so a
    // game can recover from a load that would otherwise swallow its next commands.
    case kReset:
    case kResetCommandBuffer: endTransfersAndDropCommand(); break;
    case kDisplayEnable: displayEnable(word); break;
    case kDmaDirection: dmaDirection(word); break;
    case kDisplayStart: displayStart(word); break;
    case kHorizontalRange: horizontalRange(word); break;
    case kVerticalRange: verticalRange(word); break;
    case kDisplayMode: displayMode(word); break;
    case kGpuInfo: gpuInfo(word); break;
    default: break;  // recorded only
  }
}

uint32_t readStatus() {
  if (display.interlaced) statusWord() ^= status::kFieldBit;
  return statusWord();
}
