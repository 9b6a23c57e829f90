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

// The plugin library, for the hooks of its headless desktop on Linux (key messages to its
// virtual window, the boxes it recorded); unused on Windows.
void attachPlugin(void* library);

// A key press or release on the host window, delivered to whatever window procedure is
// installed on it (the plugin's while it is open).
void sendKeyDown(void* window, unsigned virtualKey);
void sendKeyUp(void* window, unsigned virtualKey);

// Starts recording boxes: on Windows a CBT hook reads and closes them; on Linux the plugin's
// headless desktop records them and stopBoxCapture fetches its records.
void startBoxCapture();
void stopBoxCapture();
const std::vector<CapturedBox>& capturedBoxes();

// A text with control and non-ASCII bytes written as \n, \r, \t, \" and \xNN.
std::string escaped(const std::string& text);

}  // namespace host
