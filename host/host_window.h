// The host's window, and on Windows the capture of the message boxes the plugin shows: a
// CBT hook sees each box become active, records owner, title, text and icon, and presses
// its default button, so scenarios run without a person.
#pragma once

#include <string>
#include <vector>

namespace host {

// Creates the emulator window the plugin draws in (a real window on Windows; on Linux a
// handle value that the plugin's headless desktop takes as a virtual window).
void* createHostWindow(const char* title, int width, int height);
void destroyHostWindow(void* window);
// Dispatches pending window messages (no-op on Linux).
void pumpMessages();

struct CapturedBox {
  void* owner = nullptr;
  std::string title;
  std::string text;
  std::string icon;  // "error", "warning", "question", "information" or "none"
};

// Starts recording boxes (Windows; on Linux the plugin's headless desktop records them
// itself and nothing is seen here).
void startBoxCapture();
void stopBoxCapture();
const std::vector<CapturedBox>& capturedBoxes();

// A text with control and non-ASCII bytes written as \n, \r, \t, \" and \xNN.
std::string escaped(const std::string& text);

}  // namespace host
