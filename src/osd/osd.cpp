/*
 * Builds the on-screen text of a frame and writes it into the back buffer. drawOsd picks the lines
 * that the active settings and osdState call for, osdLine formats each one, and drawText turns it
 * into 16-bit pixels for Glide. osdLineY is the shared cursor: a line is drawn at it and then
 * moves it down one glyph height, and nothing here puts it back to the top. resetFrameStats clears
 * the counters the statistics lines print, so it has to run after the frame's drawOsd, or those
 * lines show zeros.
 */
#include "osd/osd.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/frame_pacing.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "osd/vga_font.h"
#include "tools/gpu_recorder.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

int32_t osdLineY = 0;
OsdState osdState;

namespace {

constexpr int kLineChars = 80;
constexpr int kLineHeight = kGlyphHeight;

// One line of at most 80 characters, formatted, drawn at the next line position.
void osdLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void osdLine(const char* format, ...) {
  char line[kLineChars + 1];
  std::memset(line, ' ', kLineChars);
  line[kLineChars] = '\0';
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text at 80 characters and terminates it, so a line is at most 80 * 8 = 640
  // pixels wide.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  drawText(0, osdLineY, kOsdTextColour, line);
  osdLineY += kLineHeight;
}

// The label of the active record's value of menu entry `n`. The value is read as a signed
// byte; one outside the value labels shows as an empty label.
const char* menuValueLabel(int n) {
  const SettingsItem& item = settingsItem(n);
  const int value = static_cast<int8_t>(itemValue(activeSettings(), n));
  // The range is tested before the table is indexed: a stored 0xFF reads as -1 and stops here. A
  // null label also becomes "", since the result goes to a %s.
  if (value < 0 || value >= kMaxItemValues || !item.values[value]) return "";
  return item.values[value];
}

// The counters are unsigned and the formats use %d, which needs an int.
int count(uint32_t n) { return static_cast<int>(n); }

// nullptr means no recording was started; drawOsd then leaves the menu line out.
const char* recordingLabel() {
  switch (gpuRecordingMenuState()) {
    case RecordingMenuState::recording: return "Recording";
    case RecordingMenuState::paused: return "Paused";
    case RecordingMenuState::ended: return "Ended";
    case RecordingMenuState::none: break;
  }
  return nullptr;
}

}  // namespace

int menuEntryCount() {
  // Entries 0 (hidden) to 22 make 23 steps; a recording adds entry 23, which must directly follow
  // the settings items.
  static_assert(kRecordingMenuItem == kSettingsItemCount);
  return kSettingsItemCount + (gpuRecordingMenuState() != RecordingMenuState::none ? 1 : 0);
}

void drawOsd() {
  const Settings& s = activeSettings();
  // The recording entry's number equals the settings item count, so it must be caught before
  // settingsItem is asked for it.
  if (osdState.menuItem == kRecordingMenuItem) {
    if (const char* label = recordingLabel()) osdLine("GPU Dump: %s", label);
  } else if (osdState.menuItem != 0) {
    osdLine("%s: %s", settingsItem(osdState.menuItem).label, menuValueLabel(osdState.menuItem));
  }
  // The menu line is already drawn by now, so the menu shows even with the display switched off.
  if (s.onScreenDisplay == setting::kOsdOff) return;

  const char* writes = s.frameBufferWrites == setting::kDisabledReversed ? "-" : " ";
  const char* autoFlag = (osdState.hostFlags & 1) ? "A" : "";
  const char* manualFlag = (osdState.hostFlags & 2) ? "M" : "";
  const double fps = pacing.displayedFps;
  // Slot 0 leaves the number out. With 59.94 fps, target 60, method 2 and host flag bit 0 the line
  // reads "FPS 59.9/60 2 A"; with slot 3 it reads "FPS 59.9/60 2 3 A".
  if (gpu.saveSlotShown == 0) {
    osdLine("FPS%5.1f/%2d%s%d %s%s", fps, s.targetFrameRate, writes, s.drawMethod, autoFlag,
            manualFlag);
  } else {
    osdLine("FPS%5.1f/%2d%s%d %d %s%s", fps, s.targetFrameRate, writes, s.drawMethod,
            static_cast<int>(gpu.saveSlotShown), autoFlag, manualFlag);
  }

  if (s.onScreenDisplay != setting::kOsdFpsMode && s.onScreenDisplay != setting::kOsdFullInfo)
    return;
  osdLine("Display   -> %3dx%3d%s%s@%s %s", display.displayWidth, display.displayHeight,
          display.interlaced ? "i" : "ni", display.doubleHeight ? "d" : "",
          display.colour24 ? "24" : "16", display.pal ? "PAL" : "NTSC");

  // Full information adds eight lines to the two above; with a menu line that makes 11 * 16 = 176
  // pixel rows.
  if (s.onScreenDisplay != setting::kOsdFullInfo) return;
  const RenderStats& r = renderStats;
  const TextureStats& t = texStats;
  osdLine("Triangles -> Drawn:%5d Culled:%4d Clipped:%4d", count(r.triDrawn), count(r.triCulled),
          count(r.triClipped));
  osdLine("Lines     -> Drawn:%5d", count(r.linesDrawn));
  osdLine("Sprites   -> Drawn:%5d", count(r.spritesDrawn));
  osdLine("Tiles     -> Drawn:%5d", count(r.tilesDrawn));
  osdLine("4Bit Pals -> Selected:%4d Paged:%4d Loaded:%4d", t.statSelected[0], t.statPaged[0],
          t.statPalLoaded[0]);
  osdLine("8Bit Pals -> Selected:%4d Paged:%4d Loaded:%4d", t.statSelected[1], t.statPaged[1],
          t.statPalLoaded[1]);
  // Index 2 holds the 16-bit textures, which use no palette, hence no "Loaded" column.
  osdLine("16Bit Tex -> Selected:%4d Paged:%4d", t.statSelected[2], t.statPaged[2]);
  osdLine("VRAM      -> Loads:%4d Misses:%4d", t.statVramLoads, t.statVramMisses);
}

// Text is a box of black as wide as the line with the glyphs' set pixels in the colour,
// written unscaled: 16 rows high at any screen resolution.
void drawText(int32_t x, int32_t y, uint16_t colour, const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0) return;
  const size_t width = n * kGlyphWidth;
  // calloc's zeros are the black background, so the loops below write only the set pixels.
  auto* pixels = static_cast<uint16_t*>(std::calloc(width * kGlyphHeight, sizeof(uint16_t)));
  if (!pixels) return;  // short of memory: the line is left out
  for (size_t i = 0; i < n; ++i) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. 'A'
    // (65) starts at byte 1040.
    const uint8_t* glyph = &vgaFont[static_cast<uint8_t>(text[i]) * kGlyphHeight];
    for (int row = 0; row < kGlyphHeight; ++row) {
      uint16_t* out = &pixels[row * width + i * kGlyphWidth];
      // Column 0 tests bit 7: a row byte of 0x18 colours columns 3 and 4.
      for (int column = 0; column < kGlyphWidth; ++column)
        if (glyph[row] & (0x80 >> column)) out[column] = colour;
    }
  }
  // The stride is in bytes, not pixels: three characters are 24 pixels wide and 48 bytes per row.
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, static_cast<FxU32>(x), static_cast<FxU32>(y),
                         GR_LFB_SRC_FMT_555, static_cast<FxU32>(width), kGlyphHeight, FXFALSE,
                         static_cast<FxI32>(width * sizeof(uint16_t)), pixels);
  std::free(pixels);
}

void resetFrameStats() {
  renderStats = RenderStats{};
  resetTextureStats();
}
