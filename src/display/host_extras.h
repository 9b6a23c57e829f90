// What the optional exports of newer hosts ask of the picture: a thumbnail of the front
// buffer for save states and a picture shown over the screen (GPUgetScreenPic,
// GPUshowScreenPic), a host message in the on-screen display (GPUdisplayText), light-gun
// crosshairs (GPUcursor), a shake for rumble (GPUvisualVibration) and the host's fix bits
// (GPUsetfix). A host that calls none of them sees nothing of it.
#pragma once

#include <cstdint>

inline constexpr int32_t kScreenPicWidth = 128;
inline constexpr int32_t kScreenPicHeight = 96;
inline constexpr int32_t kScreenPicBytes = kScreenPicWidth * kScreenPicHeight * 3;
inline constexpr int32_t kCursorPlayers = 8;
inline constexpr int32_t kHostTextFrames = 180;  // about three seconds at 60 frames a second
inline constexpr int32_t kShakeFrames = 8;

struct HostExtras {
  bool pictureShown = false;
  uint8_t picture[kScreenPicBytes] = {};  // blue, green, red; rows top to bottom
  char text[128] = {};                    // the host's message; empty: none
  int32_t textFramesLeft = 0;
  uint32_t fixes = 0;  // GPUsetfix: kept for the report; the plugin's own settings decide
  struct Cursor {
    bool shown = false;
    int32_t x = 0;  // console display coordinates
    int32_t y = 0;
  } cursors[kCursorPlayers];
  int32_t shakeFramesLeft = 0;
  int32_t shakeAmplitude = 0;  // screen pixels
};
extern HostExtras hostExtras;

// 128 x 96 pixels of the front buffer (or, with no card, of VRAM's displayed area), three
// bytes each in blue, green, red order, rows top to bottom. Nothing is written to null.
void getScreenPic(uint8_t* pixels);
// Shows such a picture over the top right of the screen on every frame; null hides it.
void showScreenPic(const uint8_t* pixels);
// A host message for the next few seconds of frames; null or empty removes it.
void displayHostText(const char* text);
void setHostFixes(uint32_t fixes);
// Player 0-7's light-gun position in console display coordinates; other players are ignored.
void setCursor(int32_t player, int32_t x, int32_t y);
// A short shake of the picture, stronger for a larger value of the two motors (0-255 each).
void visualVibration(uint32_t small, uint32_t big);

// Steps of the frame presentation: the shake, the picture and the crosshairs before the
// on-screen display, the host's text line below its lines.
void drawHostExtras();
void drawHostText();
