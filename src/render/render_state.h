// Render state and blending: the primitive flags a handler sets, the Glide state that
// reproduces the primitive's texture modulation, semi-transparency and transparent texels,
// the colour conversions from command colours to card colours, and the cache that keeps a
// run of like primitives from making any Glide state call.
#pragma once

#include <cstdint>
#include <optional>

#include "texcache/texel_convert.h"

// Turns a command word (red bits 0-7, green 8-15, blue 16-23) into a card colour 0x00RRGGBB.
using ColourConversion = uint32_t (*)(uint32_t word);

uint32_t colourNormal(uint32_t word);  // channels moved into place
uint32_t colourHalf(uint32_t word);    // each channel halved (floor)
uint32_t colourDouble(uint32_t word);  // each channel doubled, saturating at 255

struct RenderState {
  // Primitive flags, set by the handler before applyRenderState.
  bool primTextured = false;  // the primitive samples a texture
  bool primGouraud = false;   // colours differ per vertex
  bool primSprite = false;    // a textured rectangle
  bool primRaw = false;       // texture used unmodulated (bit 24 of word 0)
  bool primSemi = false;      // semi-transparent (bit 25 of word 0)

  // Derived per primitive by applyRenderState / applyBlend.
  bool secondPass = false;     // draw the primitive again with pass 2
  // Texel-alpha scheme: the chroma key or alpha test here, the palette conversion there.
  AlphaTestMode alphaTestMode = AlphaTestMode::kColourKey;
  bool halfColour = false;     // colours halved for semi-transparency mode 3

  // Bilinear filtering in force on the card (set when the context opens).
  bool bilinearOn = false;

  // Conversion slots, one per kind of primitive (filled by selectColourConversions).
  ColourConversion texturedColour = colourNormal;    // textured polygons
  ColourConversion spriteColour = colourNormal;      // textured rectangles
  ColourConversion untexturedColour = colourNormal;  // untextured polygons and lines
  ColourConversion tileColour = colourNormal;        // untextured rectangles, block fills

  // "Draw Method" the slots were last filled for; 0xFF at load, never reset.
  uint8_t lastDrawMethod = 0xFF;
};
extern RenderState renderState;

// The Glide state last applied. The reset values match no real value (or the card's state
// after the context opens), so the first primitive applies everything.
struct RenderStateCache {
  bool lastTextured = false;
  bool lastRaw = false;
  bool lastSemi = false;
  uint32_t lastPass = 0;
  uint32_t lastSemiMode = 0xFFFF;
  // The alpha scheme applied; none after a reset, so the next one is applied.
  std::optional<AlphaTestMode> lastAlphaTest;
  bool lastHalfColour = false;
  bool lastDither = false;

  // What applyRenderState decided from last time, and its outcome, kept while the card was
  // left in a state the same primitive finds unchanged (a cached blend row, the pass
  // recorded): the same key again makes no Glide call and gives the same flags.
  struct Key {
    uint64_t settings[3] = {};  // the leading bytes of the settings record
    uint64_t primitive = 0;     // primitive flags and halfColour, as renderState holds them
    uint64_t environment = 0;   // texture depth, semi-transparency mode, dither
    uint64_t other = 0;         // pass, window, texture memory, card, conversions
    bool operator==(const Key&) const = default;
  };
  bool steady = false;
  Key steadyKey;
  bool steadyTextured = false;
  bool steadySemi = false;
  bool steadySecondPass = false;
  AlphaTestMode steadyAlphaTest = AlphaTestMode::kColourKey;
};
extern RenderStateCache renderCache;

// Puts the cache back to its reset values; called each time the render context opens.
void resetRenderStateCache();

// primRaw = bit 24, primSemi = bit 25 of command word 0.
inline void setPrimitiveFlags(uint32_t word0) {
  renderState.primRaw = (word0 & (1u << 24)) != 0;
  renderState.primSemi = (word0 & (1u << 25)) != 0;
}

// Sets the Glide state for the primitive; pass is 1 for the first drawing and 2 for the
// second. Afterwards `renderState.secondPass` tells the handler whether to draw again.
void applyRenderState(uint32_t pass);

// For a primitive the card does not draw: the flags applyRenderState(1) would leave
// (`primTextured`, `primSemi`, `secondPass`), decided without a call to the card and without
// touching what the state cache holds, so the next primitive the card draws finds the card
// as the cache says.
void settleFlagsOffCard();

// The blending part of applyRenderState.
void applyBlend(uint32_t pass);

// Fills the four conversion slots for "Draw Method" and `halfColour`.
void selectColourConversions();
// Sets the card's texture filter: 24-bit displays are always filtered (bilinearOn is left
// as it was); otherwise "Bilinear Filtering" decides and bilinearOn follows it.
void applyTextureFilter();

// The draw method in force: "VSA-100" counts as "Bright" on a card without the combine
// extension (its combine calls cannot be made there).
uint8_t effectiveDrawMethod();
