// The emulated GPU: VRAM, the status word, the display records, the control-word memory,
// the transfer and command-building state and the flags through which the ports, the
// renderer, the card upload and the frame presentation tell each other what happened.
// Everything here is global, lives from library load to unload and is zero (or the value
// given) at load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/transfer_cursor.h"

// 1024 x 512 pixels of 16 bits, row after row; pixel (x, y) is element y * 1024 + x.
// A pixel holds red in bits 0-4, green 5-9, blue 10-14 and the mask bit in bit 15.
struct Vram {
  alignas(64) uint16_t pixels[kVramPixels] = {};

  uint16_t& operator[](size_t i) { return pixels[i]; }
  const uint16_t& operator[](size_t i) const { return pixels[i]; }
  uint16_t* data() { return pixels; }
  const uint16_t* data() const { return pixels; }
};
extern Vram vram;

// The display state. `display` holds the current values; `prevDisplay` holds, for the
// fields the control commands maintain, the value before the command that last changed it.
struct DisplayState {
  int16_t drawLeft = 0;        // drawing area left, VRAM x, inclusive (0xE3)
  int16_t drawTop = 0;         // drawing area top, inclusive (0xE3)
  int16_t drawRight = 256;     // drawing area right, inclusive (0xE4)
  int16_t drawBottom = 240;    // drawing area bottom, inclusive (0xE4)
  int16_t displayX = 0;        // display start x in VRAM, 16-bit pixel units (GP1 0x05)
  int16_t displayY = 0;        // display start y in VRAM (GP1 0x05)
  int16_t displayWidth = 256;  // displayed width in PlayStation pixels (GP1 0x08)
  int16_t displayHeight = 240; // displayed height in lines (GP1 0x07, 0x08)
  int16_t drawOffsetX = 0;     // drawing offset x, 11-bit value sign-extended (0xE5)
  int16_t drawOffsetY = 0;     // drawing offset y, 11-bit value sign-extended (0xE5)
  int16_t hRange = 256;        // horizontal display range width, (x2 - x1) / 10 (GP1 0x06)
  int16_t vRange = 240;        // vertical display range height, y2 - y1 (GP1 0x07)
  bool doubleHeight = false;   // vertical resolution bit: displayHeight is 2 * vRange
  bool textureWindowOn = false;       // a texture window is in force (0xE2)
  bool textureWindowChanged = false;  // texture window changed since the cache looked
  bool colour24 = false;       // display shows 24-bit colour
  bool interlaced = false;     // interlaced display
  bool oddField = false;       // field flag, flipped every retrace while interlaced
  bool displayDisabled = false;  // display switched off (GP1 0x03)
  bool pal = false;            // PAL video timing
  bool drawingToDisplay = false; // drawing currently goes to the displayed area
};
extern DisplayState display;
extern DisplayState prevDisplay;

// Display-state values set by GPUinit. `textureWindowChanged` keeps its value.
void resetDisplayRecords();

inline constexpr int kCmdBufferWords = 16;  // longest command is 12 words

// Status word bits named by what they report.
namespace status {
inline constexpr uint32_t kAlwaysSet = 1u << 13;
inline constexpr uint32_t kHorizontalRes2 = 1u << 16;
inline constexpr uint32_t kHorizontalRes1 = 3u << 17;
inline constexpr uint32_t kDoubleHeight = 1u << 19;
inline constexpr uint32_t kPal = 1u << 20;
inline constexpr uint32_t kColour24 = 1u << 21;
inline constexpr uint32_t kInterlaced = 1u << 22;
inline constexpr uint32_t kDisplayDisabled = 1u << 23;
inline constexpr uint32_t kReadyForCommand = 1u << 26;
inline constexpr uint32_t kReadyToSendVram = 1u << 27;
inline constexpr uint32_t kReadyForDma = 1u << 28;
inline constexpr uint32_t kDmaDirection = 3u << 29;
inline constexpr uint32_t kFieldBit = 1u << 31;
inline constexpr uint32_t kReset = 0x14802000;  // bits 13, 23, 26, 28
}  // namespace status

// Everything else of the GPU: status word home, control words, read latch, transfers,
// command building and the coupling flags.
struct GpuState {
  // The status word lives in word 8 of the current host interface record. The lifecycle
  // code points `statusHome` at that word (the low 32 bits of a pointer-sized word on a
  // 64-bit build); while it is null the word kept here stands in for it.
  uint32_t* statusHome = nullptr;
  uint32_t ownStatus = 0;

  uint32_t controlWords[256] = {};  // element n: the last control word with top byte n
  uint32_t readLatch = 0;           // what GPUreadData returns

  // Image load (CPU to VRAM): what data-port words are, and the load in progress.
  WriteMode writeMode = WriteMode::commands;
  TransferCursor load;

  // Image store (VRAM to CPU): what the read port delivers, and the store in progress.
  ReadMode readMode = ReadMode::latch;
  TransferCursor store;

  // Command being assembled from data-port words.
  uint32_t cmdBuffer[kCmdBufferWords] = {};  // word 0 is the command word
  uint8_t cmdCode = 0;                       // top byte of cmdBuffer[0]
  uint32_t cmdWordsExpected = 0;             // size of the command; 0: none in progress
  uint32_t cmdWordsReceived = 0;             // words stored so far

  // Coupling flags.
  bool frameDrawn = false;         // something drawn since the last presented frame
  bool uploadPending = false;      // displayed VRAM changed, must reach the card
  bool displayWritten = false;     // the shown area was written through VRAM
  bool uploadedThisFrame = false;  // an upload already happened in this frame
  bool geometryDirty = false;      // clip window and scale must be recomputed
  bool enablePending = false;      // display switched on or off since the last retrace
  uint32_t flipMask = 0;           // bit 0: display start, bit 1: drawing-area end, this frame
  bool skipFrame = false;          // the current frame is skipped: skip handlers in use

  // Save slot the host last reported, 1 to 9, for the on-screen display; 0 until then.
  int32_t saveSlotShown = 0;
};
extern GpuState gpu;

// The status word, always reached through the current host interface record.
inline uint32_t& statusWord() { return gpu.statusHome ? *gpu.statusHome : gpu.ownStatus; }

// What GPUinit resets of the GPU: the control-word memory, both display records and the
// status word (0x14802000). VRAM, transfers, command building, the read latch and the
// coupling flags keep their values.
void resetGpuForInit();
