// What the GPU holds, written as pictures: VRAM from a freeze record (PNG and raw pixels),
// softglide's front buffer, and the plugin's BMP snapshots converted to PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

namespace host {

// vram.png and vram.raw in the --out folder, from a saved freeze record.
bool writeVram(const Options& o, const std::vector<std::uint8_t>& record);
// screen.png in the --out folder: softglide's front buffer, when softglide is the Glide in
// use and has a context open (otherwise a line says why there is none).
void writeScreen(const Options& o);

// softglide's front buffer as 24-bit RGB rows, when softglide is the Glide in use and has a
// context open; false otherwise.
bool softglideFront(std::vector<std::uint8_t>& rgb, int& width, int& height);

// FNV-1a, 64 bits: the hash printed for frames, VRAM and read-back words.
std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash = 0xCBF29CE484222325ull);

// The presented frames, seen through softglide's inspection interface: after each packet
// the player asks softglide's swap count, and when it moved a frame was presented; its
// front buffer (as 24-bit RGB) is hashed and printed, and with --frames-out written as
// frame-NNNN.png. Another Glide, or none, gives no frames (said once).
class FrameWatcher {
 public:
  explicit FrameWatcher(const Options& o);
  ~FrameWatcher();
  // After GPUinit, which loads the Glide: finds softglide's functions, or says there are none.
  void attach();
  FrameWatcher(const FrameWatcher&) = delete;
  FrameWatcher& operator=(const FrameWatcher&) = delete;

  // `retraces`: retraces played so far, printed with the frame.
  void check(std::size_t retraces);
  std::size_t frames() const { return frames_; }

 private:
  const Options& options_;
  void* glide_ = nullptr;
  void* getBuffer_ = nullptr;
  void* swapCount_ = nullptr;
  unsigned lastSwaps_ = 0;
  std::size_t frames_ = 0;
};

// Prints the hash of VRAM in a saved freeze record.
void printVramHash(const std::vector<std::uint8_t>& record);

// Which of the snapshot pictures SNAP/PSGLD001.bmp ... PSGLD999.bmp exist below the
// current folder (indexed by number).
std::vector<bool> existingSnapshots();
// Each snapshot that is new since `before` also goes into the out folder as PNG.
void convertNewSnapshots(const Options& o, const std::vector<bool>& before);

}  // namespace host
