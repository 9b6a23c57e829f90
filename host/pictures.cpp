/*
 * Writes GPU state as image files and prints hashes of it, from three sources: the VRAM block of a
 * freeze record, softglide's front buffer and the BMP snapshots on disk. The front buffer is
 * reached by looking up softglide's functions in a Glide library the process has already loaded;
 * each handle taken is given back through releaseLoadedLibrary. FrameWatcher keeps its handle
 * until it is destroyed, and its attach must run before check can report frames. For snapshots,
 * existingSnapshots is called before the new ones are made and its result is handed to
 * convertNewSnapshots.
 */
#include "pictures.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>

#include "bmp_reader.h"
#include "gpudump.h"
#include "plugin_api.h"
#include "png_writer.h"
#include "records.h"

namespace host {

namespace {

#if defined(_WIN32)
const char* const kGlideLibrary = "glide3x.dll";
#else
const char* const kGlideLibrary = "libglide3x.so";
#endif

// softglide's front buffer, when softglide is the Glide in use.
struct SgBufferView {
  // The library fills this through a pointer, so the order and size of the fields must match its
  // own layout.
  int width, height, bytesPerPixel, strideBytes;
  const void* pixels;
};
#if defined(_WIN32)
// The convention must match the library's; on 32-bit Windows a mismatch would unbalance the stack.
#define SOFTGLIDE_CALL __cdecl
#else
#define SOFTGLIDE_CALL
#endif
using SgGetBuffer = int(SOFTGLIDE_CALL*)(int, SgBufferView*);

using SgSwapCount = unsigned(SOFTGLIDE_CALL*)();

constexpr int kMaxSnapshot = 999;

// The front buffer as 24-bit RGB rows; empty when there is no open context.
std::vector<std::uint8_t> frontBuffer(SgGetBuffer getBuffer, int& width, int& height) {
  // Zeroed first, so a call that fills in nothing leaves pixels null and is rejected below. Width
  // and height of the caller change only on success.
  SgBufferView view{};
  if (!getBuffer || !getBuffer(0, &view) || !view.pixels || view.width <= 0 || view.height <= 0) return {};
  width = view.width;
  height = view.height;
  // Only 4 bytes per pixel selects the 8888 reading; other sizes are read as 565.
  return view.bytesPerPixel == 4 ? argb8888ToRgb(view.pixels, view.width, view.height, view.strideBytes)
                                 : rgb565ToRgb(view.pixels, view.width, view.height, view.strideBytes);
}

std::string snapshotName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "SNAP%cPSGLD%03d.bmp", kSeparator, n);
  return name;
}

}  // namespace

bool writeVram(const Options& o, const std::vector<std::uint8_t>& record) {
  // 1024 x 512 pixels of 2 bytes are 1048576 bytes, the size copied here. The record must reach at
  // least kVramBytes beyond kFreezeVramOffset. The copy gives aligned 16-bit pixels, which an
  // offset into a byte vector does not promise.
  std::vector<std::uint16_t> vram(1024 * 512);
  std::memcpy(vram.data(), &record[kFreezeVramOffset], kVramBytes);
  std::string raw = outPath(o, "vram.raw"), png = outPath(o, "vram.png");
  bool ok = writeFile(raw, &record[kFreezeVramOffset], kVramBytes) &&
            writePng(png, 1024, 512, vramToRgb(vram.data(), 1024, 512, 1024));
  if (ok) {
    std::printf("wrote %s (VRAM 1024x512, 15-bit as 24-bit RGB)\n", png.c_str());
    std::printf("wrote %s (VRAM, 1048576 bytes, 16-bit little-endian pixels)\n", raw.c_str());
  } else {
    std::fprintf(stderr, "kestrine-host: cannot write %s\n", png.c_str());
  }
  return ok;
}

bool softglideFront(std::vector<std::uint8_t>& rgb, int& width, int& height) {
  void* glide = loadedLibrary(kGlideLibrary);
  auto getBuffer = reinterpret_cast<SgGetBuffer>(librarySymbol(glide, "sgGetBuffer"));
  // The pixels are converted into rgb before the handle is released, so the result does not depend
  // on the library staying loaded.
  rgb = getBuffer ? frontBuffer(getBuffer, width, height) : std::vector<std::uint8_t>();
  releaseLoadedLibrary(glide);
  return !rgb.empty();
}

void writeScreen(const Options& o) {
  void* glide = loadedLibrary(kGlideLibrary);
  auto getBuffer = reinterpret_cast<SgGetBuffer>(librarySymbol(glide, "sgGetBuffer"));
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // softglideFront returns the same false for a missing function and for a closed context; testing
  // the pointer here keeps the two messages apart.
  if (!getBuffer) {
    std::printf("screen: the Glide in use is not softglide (or not loaded); no screen.png\n");
  } else if ((rgb = frontBuffer(getBuffer, width, height)).empty()) {
    std::printf("screen: no open Glide context; no screen.png\n");
  } else {
    std::string png = outPath(o, "screen.png");
    if (writePng(png, width, height, rgb)) {
      std::printf("wrote %s (softglide front buffer %dx%d)\n", png.c_str(), width, height);
    } else {
      std::fprintf(stderr, "kestrine-host: cannot write %s\n", png.c_str());
    }
  }
  releaseLoadedLibrary(glide);
}

// The product wraps modulo 2^64. Passing an earlier result as hash continues it, so two pieces
// hashed in turn give the same value as both joined; size 0 returns hash unchanged.
std::uint64_t fnv1a64(const void* data, std::size_t size, std::uint64_t hash) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// Only a reference is kept, so the options must outlive the watcher.
FrameWatcher::FrameWatcher(const Options& o) : options_(o) {}

FrameWatcher::~FrameWatcher() {
  if (glide_) releaseLoadedLibrary(glide_);
}

void FrameWatcher::attach() {
  // A repeated attach reuses the handle, so the destructor's single release stays balanced.
  if (!glide_) glide_ = loadedLibrary(kGlideLibrary);
  getBuffer_ = librarySymbol(glide_, "sgGetBuffer");
  swapCount_ = librarySymbol(glide_, "sgSwapCount");
  if (!getBuffer_ || !swapCount_) {
    // Both are cleared together because check tests only swapCount_ before it uses either.
    getBuffer_ = swapCount_ = nullptr;
    std::printf("frames: the Glide in use is not softglide (or not loaded); no frame hashes\n");
    return;
  }
  // Swaps made before this point are the baseline and are not reported as a frame.
  lastSwaps_ = reinterpret_cast<SgSwapCount>(swapCount_)();
  if (!options_.framesOut.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options_.framesOut, error);
  }
}

void FrameWatcher::check(std::size_t retraces) {
  if (!swapCount_) return;
  unsigned swaps = reinterpret_cast<SgSwapCount>(swapCount_)();
  if (swaps == lastSwaps_) return;  // (the count starts again when a context opens)
  // Stored before the buffer is read: a swap whose buffer turns out empty is passed over and takes
  // no frame number. If the count moved by several, one frame is reported.
  lastSwaps_ = swaps;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb = frontBuffer(reinterpret_cast<SgGetBuffer>(getBuffer_), width, height);
  if (rgb.empty()) return;
  ++frames_;
  std::printf("frame %zu after retrace %zu: %dx%d %016llx\n", frames_, retraces, width, height,
              static_cast<unsigned long long>(fnv1a64(rgb.data(), rgb.size())));
  if (options_.framesOut.empty()) return;
  char name[32];
  // Four digits are a minimum, so frame 12 is frame-0012.png and frame 10000 simply gets longer.
  // Even a 20-digit number fills exactly 32 bytes with the terminator.
  std::snprintf(name, sizeof name, "%cframe-%04zu.png", kSeparator, frames_);
  std::string png = options_.framesOut + name;
  if (!writePng(png, width, height, rgb)) std::fprintf(stderr, "kestrine-host: cannot write %s\n", png.c_str());
}

void printVramHash(const std::vector<std::uint8_t>& record) {
  std::printf("vram: %016llx\n",
              static_cast<unsigned long long>(fnv1a64(&record[kFreezeVramOffset], kVramBytes)));
}

std::vector<bool> existingSnapshots() {
  // One extra element lets the snapshot number be the index; element 0 stays false.
  std::vector<bool> exists(kMaxSnapshot + 1, false);
  for (int n = 1; n <= kMaxSnapshot; ++n) {
    if (std::FILE* f = std::fopen(snapshotName(n).c_str(), "rb")) {
      exists[static_cast<std::size_t>(n)] = true;
      std::fclose(f);
    }
  }
  return exists;
}

void convertNewSnapshots(const Options& o, const std::vector<bool>& before) {
  std::vector<bool> after = existingSnapshots();
  for (int n = 1; n <= kMaxSnapshot; ++n) {
    // The comparison is by existence alone, so a file that was there before and has been
    // overwritten is not converted.
    if (!after[static_cast<std::size_t>(n)] || before[static_cast<std::size_t>(n)]) continue;
    std::vector<std::uint8_t> file, rgb;
    int w = 0, h = 0;
    std::string error;
    // A failed read skips the decoder and leaves error empty, which is printed as unreadable.
    if (!readFile(snapshotName(n), file) || !decodeBmp24(file, w, h, rgb, error)) {
      std::printf("snapshot %s: %s\n", snapshotName(n).c_str(), error.empty() ? "unreadable" : error.c_str());
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d.png", n);
    std::string png = outPath(o, name);
    if (writePng(png, w, h, rgb))
      std::printf("wrote %s (from %s, %dx%d)\n", png.c_str(), snapshotName(n).c_str(), w, h);
  }
}

}  // namespace host
