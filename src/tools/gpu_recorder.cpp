#include "tools/gpu_recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "platform/platform.h"
#include "render/draw_env.h"

bool gpuRecorderOn = false;

namespace {

constexpr char kMagic[16] = {'P', 'S', 'X', 'G', 'P', 'U', 'D', 'U', 'M', 'P', 'v', '1', 'r', '1', 0, 0};
constexpr uint8_t kGp0 = 0, kGp1 = 1, kRetrace = 2, kDiscardRead = 3, kTraceBegin = 5,
                  kGpuVersion = 6, kInterlaceField = 7;
constexpr uint32_t kMaxPayload = 0xFFFFFF;        // what a packet header can say
constexpr size_t kGp0FlushWords = size_t{1} << 16;  // data words held before they are written
constexpr uint32_t kGpuVersionAnswered = 2;       // what GP1(10h) item 7 answers

struct Recorder {
  std::FILE* file = nullptr;
  std::string path;
  uint64_t wholeBytes = 0;       // the file's length after the last whole packet
  std::vector<uint32_t> gp0;     // data words not yet written
  uint32_t pendingReads = 0;     // read-port words not yet written
  int lastField = -1;            // status bit 31 the last field packet gave
  std::vector<uint8_t> scratch;  // one packet's bytes
  bool paused = false;           // the file is open but nothing is written
  bool wantPaused = false;       // what the menu asked for; applied at a retrace
};
Recorder recorder;

void report(const std::string& what) {
  const std::string line = "Kestrine: GPU dump " + recorder.path + ": " + what;
  platform::debugOutput(line.c_str());
}

// A write failed (a full disk, a size limit): the file goes back to its last whole packet
// and the recording ends; the game goes on.
void failRecording() {
  recorder.paused = recorder.wantPaused = false;
  std::fclose(recorder.file);
  recorder.file = nullptr;
  gpuRecorderOn = false;
  gpuTap.deliveredWords = nullptr;
  std::error_code error;
  std::filesystem::resize_file(recorder.path, recorder.wholeBytes, error);
  report("cannot be written any further; recording stopped at the last whole packet");
}

bool writeBytes(const void* bytes, size_t size) {
  if (!recorder.file) return false;
  if (std::fwrite(bytes, 1, size, recorder.file) != size) {
    failRecording();
    return false;
  }
  recorder.wholeBytes += size;
  return true;
}

void writePacket(uint8_t type, const uint32_t* words, size_t count) {
  do {
    const uint32_t n = static_cast<uint32_t>(count < kMaxPayload ? count : kMaxPayload);
    recorder.scratch.resize(4 + size_t{n} * 4);
    const uint32_t header = (uint32_t{type} << 24) | n;
    std::memcpy(recorder.scratch.data(), &header, 4);
    if (n) std::memcpy(recorder.scratch.data() + 4, words, size_t{n} * 4);
    if (!writeBytes(recorder.scratch.data(), recorder.scratch.size())) return;
    words += n;
    count -= n;
  } while (count > 0);
}

void writePacket(uint8_t type, uint32_t word) { writePacket(type, &word, 1); }

// Buffered data words and read counts go out before any other packet, in the order they came.
void flushPending() {
  if (!recorder.gp0.empty()) {
    writePacket(kGp0, recorder.gp0.data(), recorder.gp0.size());
    recorder.gp0.clear();
  }
  if (recorder.pendingReads) {
    writePacket(kDiscardRead, recorder.pendingReads);
    recorder.pendingReads = 0;
  }
}

void chainWords(const uint32_t* words, uint32_t count) { recordDataWords(words, count); }

uint32_t xy10(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) & 0x3FF) | ((static_cast<uint32_t>(y) & 0x3FF) << 10);
}

// The state a replay starts from: the display's control words (in the order a save state
// replays them; elements never written are left out), all of VRAM as one image load, and the
// six drawing-environment commands rebuilt from what they set.
void writeState() {
  for (uint8_t n : {0x02, 0x03, 0x08, 0x06, 0x07, 0x05, 0x04})
    if (gpu.controlWords[n] != 0) writePacket(kGp1, gpu.controlWords[n]);

  std::vector<uint32_t> load(3 + kVramPixels / 2);
  load[0] = 0xA0000000;
  load[1] = 0;
  load[2] = (uint32_t{kVramHeight} << 16) | kVramWidth;
  std::memcpy(load.data() + 3, vram.pixels, sizeof vram.pixels);
  writePacket(kGp0, load.data(), load.size());

  // The texture page and the mask bits are in the status word (page bits 0-10 as the
  // command has them, "texture off" at bit 15, the mask bits at 11 and 12).
  const uint32_t status = statusWord();
  const uint32_t page = (status & 0x7FF) | ((status >> 15) & 1) << 11 |
                        (drawEnv.rectFlipX ? 0x1000u : 0u);
  const uint32_t maskX = drawEnv.windowWidth ? ((256u - drawEnv.windowWidth) / 8) & 0x1F : 0;
  const uint32_t maskY = drawEnv.windowHeight ? ((256u - drawEnv.windowHeight) / 8) & 0x1F : 0;
  const uint32_t window = maskX | (maskY << 5) | ((drawEnv.windowX / 8u) & 0x1F) << 10 |
                          ((drawEnv.windowY / 8u) & 0x1F) << 15;
  const uint32_t offset = (static_cast<uint32_t>(display.drawOffsetX) & 0x7FF) |
                          ((static_cast<uint32_t>(display.drawOffsetY) & 0x7FF) << 11);
  const uint32_t env[6] = {
      0xE1000000 | page,
      0xE2000000 | window,
      0xE3000000 | xy10(display.drawLeft, display.drawTop),
      0xE4000000 | xy10(display.drawRight, display.drawBottom),
      0xE5000000 | offset,
      0xE6000000 | ((status >> 11) & 3),
  };
  writePacket(kGp0, env, 6);
}

}  // namespace

bool startGpuRecording(const char* path) {
  if (recorder.file || !path || !*path) return false;
  recorder = Recorder{};
  recorder.path = path;
  recorder.file = std::fopen(path, "wb");
  if (!recorder.file) {
    report("cannot be made; nothing is recorded");
    return false;
  }
  // Packets are written whole by one call each; no library buffer holds half of one.
  std::setvbuf(recorder.file, nullptr, _IONBF, 0);
  gpuRecorderOn = true;
  if (!writeBytes(kMagic, sizeof kMagic)) return false;
  writePacket(kGpuVersion, kGpuVersionAnswered);
  writeState();
  writePacket(kTraceBegin, nullptr, 0);
  if (recorder.file) gpuTap.deliveredWords = chainWords;
  return recorder.file != nullptr;
}

void startGpuRecordingFromEnvironment() {
  if (recorder.file) return;
  const char* path = std::getenv("KESTRINE_GPUDUMP");
  if (path && *path) startGpuRecording(path);
}

void flushGpuRecording() {
  if (recorder.file) flushPending();
}

void stopGpuRecording() {
  if (!recorder.file) return;
  flushPending();
  if (recorder.file) std::fclose(recorder.file);
  recorder.file = nullptr;
  recorder.paused = recorder.wantPaused = false;
  gpuRecorderOn = false;
  gpuTap.deliveredWords = nullptr;
}

RecordingMenuState gpuRecordingMenuState() {
  if (recorder.path.empty()) return RecordingMenuState::none;
  if (!recorder.file) return RecordingMenuState::ended;
  return recorder.wantPaused ? RecordingMenuState::paused : RecordingMenuState::recording;
}

void toggleGpuRecordingPause() {
  if (recorder.file) recorder.wantPaused = !recorder.wantPaused;
}

void applyGpuRecordingRequest() {
  if (!recorder.file || recorder.wantPaused == recorder.paused) return;
  // A command still collecting words, or an image transfer under way: wait for a retrace
  // between them, so the file never ends on part of a command or resumes in the middle of one.
  if (gpu.cmdWordsExpected != 0 || gpu.writeMode != WriteMode::commands ||
      gpu.readMode != ReadMode::latch)
    return;
  if (recorder.wantPaused) {
    flushPending();
    if (!recorder.file) return;
    recorder.paused = true;
    gpuRecorderOn = false;
    gpuTap.deliveredWords = nullptr;
    report("paused");
    return;
  }
  recorder.paused = false;
  recorder.lastField = -1;  // the next interlaced status read writes its field again
  gpuRecorderOn = true;
  writeState();
  if (recorder.file) {
    gpuTap.deliveredWords = chainWords;
    report("resumed");
  }
}

void recordDataWords(const uint32_t* words, uint32_t count) {
  if (!recorder.file || !words || count == 0) return;
  if (recorder.pendingReads) flushPending();
  recorder.gp0.insert(recorder.gp0.end(), words, words + count);
  if (recorder.gp0.size() >= kGp0FlushWords) flushPending();
}

void recordControlWord(uint32_t word) {
  if (!recorder.file) return;
  flushPending();
  writePacket(kGp1, word);
}

void recordReads(uint32_t count) {
  if (!recorder.file || count == 0) return;
  if (!recorder.gp0.empty()) flushPending();
  recorder.pendingReads += count;
  if (recorder.pendingReads >= kMaxPayload) flushPending();
}

void recordRetrace() {
  if (!recorder.file) return;
  flushPending();
  writePacket(kRetrace, nullptr, 0);
}

void recordStatusRead(uint32_t status) {
  if (!recorder.file || !display.interlaced) return;
  const int field = static_cast<int>(status >> 31);
  if (field == recorder.lastField) return;
  recorder.lastField = field;
  flushPending();
  writePacket(kInterlaceField, static_cast<uint32_t>(field));
}

void recordStateReplaced() {
  if (!recorder.file) return;
  flushPending();
  writeState();
}
