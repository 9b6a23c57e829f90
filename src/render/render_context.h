// The Glide side of the plugin's life: initialising Glide and choosing the board, opening
// the render context in the host window at the chosen screen mode, measuring the card's
// texture memory, recognising the card, the fixed Glide state every other part assumes,
// the scale from PlayStation pixels to screen pixels, closing and checking the context.
// When it is opened and closed is the state machine's (render/context_state.h).
#pragma once

#include <cstdint>

#include "glide/glide3.h"
#include "platform/platform.h"

struct RenderContext {
  GrContext_t glideContext = 0;  // result of the window-open call; 0 = none
  int32_t boardCount = 0;        // 3dfx boards reported by Glide
  uint32_t resolution = 0;       // Glide resolution code in use
  uint32_t refresh = 0;          // Glide refresh code in use
  int16_t screenWidth = 0;       // screen size of the resolution in use
  int16_t screenHeight = 0;
  float scaleX = 1.0f;           // screen pixels per PlayStation pixel (updateScreenScale)
  float scaleY = 1.0f;           // screen pixels per PlayStation line (updateScreenScale)
  bool cardIsBanshee = false;    // the hardware string contains "Banshee"
  bool pixelFormat32 = false;    // opened with the pixel-format extension: 32-bit pixels
  bool depthBuffer = false;      // opened with one auxiliary (depth) buffer: mask emulation
  int32_t reservedBlocks = 2;    // texture blocks above the page blocks: 2, or 4 with 32-bit pixels
};
extern RenderContext renderContext;

// What the render context tells the layers above it: a context opened or closed on the card
// (the frame pacing holds the fine system timer while one is open). Filled by the plugin's
// edge at library load (host/core_events.cpp); every entry does nothing until then.
namespace context_events_detail {
inline void none() {}
}  // namespace context_events_detail
struct ContextEvents {
  void (*opened)() = context_events_detail::none;
  void (*closed)() = context_events_detail::none;
};
extern ContextEvents contextEvents;

// grGlideInit, the board count, selectBoard. False (Glide shut down) without a board.
bool initGlide();

// Makes "3dfx Card" of the active settings name an existing board (else 0) and selects it.
void selectBoard();

// Opens the render context; false (Glide shut down) when the window cannot be opened.
bool openContext(platform::WindowHandle window, uint32_t resolution, uint32_t refresh);

// Closes the render context; false when Glide refused.
bool closeContext();

// Screen pixels per PlayStation pixel and line, from the screen size and the displayed
// size; 1:1 while the VRAM viewer is on, which shows VRAM unscaled. A displayed size that is
// not positive (a vertical range the game set backwards) keeps that axis's last scale, so
// the scale stays finite. The only writer of `scaleX` and `scaleY`: the open, the display
// change follow-up and the frame presentation all call it.
void updateScreenScale();

// Once per presented frame: a lost context gets its state back.
void checkContext();

// grGlideShutdown.
bool shutdownGlide();

// The fixed Glide state, in the order Glide expects it.
void setInitialState();

// Forgets the texture cache and the applied render state, so that the next primitive sets
// everything afresh.
void resetRenderCaches();
