// The drawing environment: the texture page and blending mode, the texture window with the
// values the card needs to emulate it, and the mask-bit state. The drawing area and offset
// live in the `display` record (gpu/gpu_state.h), as do `textureWindowOn` and
// `textureWindowChanged`.
//
// Written by the six one-word commands 0xE1-0xE6 (handlers declared in gpu/handlers.h) and
// by the texture-page field of every textured polygon (`decodeTexturePage`).
#pragma once

#include <cstdint>

struct DrawEnv {
  // Texture page, all written by decodeTexturePage.
  uint16_t texPageX = 0;       // VRAM x of the page: 0..960 in steps of 64
  uint16_t texPageY = 0;       // VRAM y of the page: 0 or 256
  uint16_t texPageNumber = 0;  // 0..15 upper row of pages, 16..31 lower row
  uint16_t texDepth = 0;       // 0 4-bit indexed, 1 8-bit indexed, 2 15-bit direct
  uint16_t semiMode = 0;       // 0 B/2+F/2, 1 B+F, 2 B-F, 3 B+F/4
  bool ditherOn = false;       // dithering requested by the page field (bit 9)
  bool rectFlipX = false;      // textured rectangles mirrored horizontally (bit 12)
  uint16_t currentClut = 0;    // palette field of the last textured polygon or rectangle

  // Texture window (0xE2). Offsets and sizes in texels.
  uint16_t windowX = 0;
  uint16_t windowY = 0;
  uint16_t windowWidth = 0;   // 8..256 while a window is in force
  uint16_t windowHeight = 0;
  uint16_t windowTexWidth = 256;  // card texture holding the window: power of two, 1..256
  uint16_t windowTexHeight = 256;
  uint32_t windowStepX = 256;  // window texels per card texel, 8.8 fixed point
  uint32_t windowStepY = 256;
  float windowScaleS = 1.0f;   // texel coordinate to card s for the window texture
  float windowScaleT = 1.0f;
  int32_t windowLod = 8;       // log2 of the larger side of the window texture, 0..8
  int32_t windowAspect = 0;    // log2 of width / height of the window texture, -3..3

  // Mask bit (0xE6).
  bool maskCheck = false;        // pixels with the mask bit set must not be drawn over
  uint16_t maskSetValue = 0;     // 0x8000 when drawn pixels get the mask bit, else 0
  uint32_t maskSetPair = 0;      // the same for two pixels: 0x80008000 or 0
  float maskDepth = 0.0f;        // card depth of drawn pixels: 65535.0 with the mask set, else 0
};
extern DrawEnv drawEnv;

// The low `Bits` bits of `value` as a signed number (11-bit offsets, 12-bit positions); the
// bits above are ignored.
template <int Bits>
constexpr int16_t signExtend(uint32_t value) {
  static_assert(Bits > 0 && Bits < 16);
  // The field moved to the top of 16 bits, then shifted back down arithmetically.
  const auto top = static_cast<int16_t>(static_cast<uint16_t>(value << (16 - Bits)));
  return static_cast<int16_t>(top >> (16 - Bits));
}
static_assert(signExtend<12>(0x0800) == -2048 && signExtend<12>(0x07FF) == 2047 &&
              signExtend<12>(0xF7FF) == 2047 && signExtend<11>(0x400) == -1024);

// Command-field accessors of the texture-page field (the low half of 0xE1, or bits 16-31 of
// a textured polygon's second texture-coordinate word).
namespace texpage {
constexpr uint16_t pageX(uint32_t field) { return static_cast<uint16_t>((field & 0xF) * 64); }
constexpr uint16_t pageY(uint32_t field) { return static_cast<uint16_t>((field & 0x10) * 16); }
constexpr uint16_t semiMode(uint32_t field) { return static_cast<uint16_t>((field >> 5) & 3); }
constexpr uint16_t depth(uint32_t field) {
  const uint16_t d = static_cast<uint16_t>((field >> 7) & 3);
  return d == 3 ? 2 : d;  // the reserved value reads as 15-bit
}
constexpr bool dither(uint32_t field) { return (field & 0x200) != 0; }
constexpr bool flipX(uint32_t field) { return (field & 0x1000) != 0; }
}  // namespace texpage

// Decodes a 16-bit texture-page field into the texture-page fields and puts its bits 0-10
// into the status word.
void decodeTexturePage(uint16_t field);

// Puts the texture-window fields back to "no window" (offsets and sizes 0, the card
// texture 256 x 256, steps 256, scales 1.0, LOD 8, aspect 0) and clears `textureWindowOn`.
// Makes no Glide call. Used at GPUinit.
void resetTextureWindow();
