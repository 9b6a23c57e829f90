#include "gpu/dma.h"

#include <algorithm>
#include <cstring>

#include "gpu/data_port.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "gpu/read_port.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t kRamWordMask = kRamWords - 1;
constexpr uint32_t kLastWordAddress = kRamBytes - 4;  // 0x1FFFFC
constexpr uint32_t kChainEnd = 0xFFFFFF;

inline void clearReady() { statusWord() &= ~status::kReadyForCommand; }
inline void setReady() { statusWord() |= status::kReadyForCommand; }

// A slice reaches no word beyond the end of the RAM image.
inline uint32_t wordsInsideRam(uint32_t index, uint32_t count) {
  return index >= kRamWords ? 0 : std::min(count, kRamWords - index);
}

// The command at word `pos` of RAM, `size` words long. It is read in place unless it runs
// past the end of the image, in which case its words are gathered, wrapping to the start.
inline const uint32_t* commandAt(const uint32_t* ram, uint32_t pos, uint32_t size,
                                 uint32_t* gathered) {
  if (pos + size <= kRamWords) return ram + pos;
  for (uint32_t i = 0; i < size; ++i) gathered[i] = ram[(pos + i) & kRamWordMask];
  return gathered;
}

// The RAM words one guarded chain walk has taken as packets (headers and the data words
// their counts name), so that a list that comes back to a packet, or to words an earlier
// packet held, ends there instead of running to the packet limit. One bit per RAM word, and
// the spans marked, so that forgetting them costs no more than marking them did (a long
// walk clears the whole map instead).
class WalkedPackets {
 public:
  // Marks the `count` words from RAM word `first` on (at most the whole image, wrapping at
  // its end); false, marking nothing, if any of them was marked already.
  bool firstVisit(uint32_t first, uint32_t count) {
    const uint32_t low = first % 64;
    if (low + count <= 64) {  // inside one map word, as most packets are
      const uint64_t bits = (count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1) << low;
      uint64_t& word = map_[first / 64];
      if ((word & bits) != 0) return false;
      word |= bits;
      note(first, count);
      return true;
    }
    const uint32_t head = std::min(count, kRamWords - first);
    if (anyMarked(first, head) || anyMarked(0, count - head)) return false;
    mark(first, head);
    mark(0, count - head);
    return true;
  }

  void forget() {
    if (spans_ > kListed) {
      std::memset(map_, 0, sizeof map_);
    } else {
      for (uint32_t i = 0; i < spans_; ++i)
        forEachMask(listed_[i].first, listed_[i].count, [this](uint32_t w, uint64_t) { map_[w] = 0; });
    }
    spans_ = 0;
  }

 private:
  struct Span {
    uint32_t first, count;
  };
  static constexpr uint32_t kListed = 1024;

  // Calls fn(map word, bits) for the bits of words first .. first + count - 1.
  template <class Fn>
  static void forEachMask(uint32_t first, uint32_t count, Fn fn) {
    for (const uint32_t end = first + count; first < end;) {
      const uint32_t low = first % 64;
      const uint32_t n = std::min(64 - low, end - first);
      fn(first / 64, (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << low);
      first += n;
    }
  }
  bool anyMarked(uint32_t first, uint32_t count) const {
    bool any = false;
    forEachMask(first, count, [&](uint32_t w, uint64_t bits) { any |= (map_[w] & bits) != 0; });
    return any;
  }
  void mark(uint32_t first, uint32_t count) {
    if (count == 0) return;
    forEachMask(first, count, [this](uint32_t w, uint64_t bits) { map_[w] |= bits; });
    note(first, count);
  }
  void note(uint32_t first, uint32_t count) {
    if (spans_ < kListed) listed_[spans_] = Span{first, count};
    ++spans_;
  }

  uint64_t map_[kRamWords / 64] = {};
  Span listed_[kListed] = {};
  uint32_t spans_ = 0;
};
WalkedPackets walkedPackets;

}  // namespace

int32_t dmaChain(uint32_t* ram, uint32_t address) {
  clearReady();
  if (gpu.uploadPending) {
    gpuEvents.uploadDisplayArea(display.interlaced);
  }
  if (ram == nullptr) {
    setReady();
    return 0;
  }
  const bool guarded = activeSettings().dmaChainFix != setting::kDmaFixDisabled;
  const uint32_t limit = settingsDerived.dmaChainLimit;
  uint32_t walked = 0;
  uint32_t gathered[256];  // longest command the size table can name
  for (;;) {
    if (guarded && address > kLastWordAddress) break;
    // Word addresses; an unguarded walk wraps inside the image as the console's RAM
    // mirrors do.
    const uint32_t headerPos = (address >> 2) & kRamWordMask;
    const uint32_t header = ram[headerPos];
    int32_t n = static_cast<int32_t>(header >> 24);
    // The list comes back to a packet, or into words a packet walked before held: it
    // loops (or would run the same commands again), and ends here.
    if (guarded && !walkedPackets.firstVisit(headerPos, uint32_t(n) + 1)) break;
    uint32_t pos = headerPos + 1;
    while (n > 0) {
      pos &= kRamWordMask;
      const uint32_t word = ram[pos];
      if (gpu.writeMode == WriteMode::imageLoad && gpu.load.idle())
        gpu.writeMode = WriteMode::commands;
      if (gpu.writeMode == WriteMode::imageLoad) {
        // Image data: the packet's words up to the end of the RAM image in one go.
        const uint32_t k = loadImageWords(ram + pos, std::min(uint32_t(n), kRamWords - pos));
        if (gpuTap.deliveredWords) gpuTap.deliveredWords(ram + pos, k);
        pos += k;
        n -= static_cast<int32_t>(k);
        continue;
      }
      const uint8_t code = static_cast<uint8_t>(word >> 24);
      const uint32_t size = commandSizeTable[code];
      if (size == 0) {
        ++pos;
        --n;
        continue;
      }
      const uint32_t* command = commandAt(ram, pos, size, gathered);
      if (gpuTap.deliveredWords) gpuTap.deliveredWords(command, size);
      dispatchCommand(code, command);
      pos += size;
      n -= static_cast<int32_t>(size);
    }
    if (guarded) {
      if (walked > limit) break;
      ++walked;
    }
    const uint32_t next = header & 0xFFFFFF;
    if (next == kChainEnd || next == 0) break;
    address = next;
  }
  if (guarded) walkedPackets.forget();
  setReady();
  return 0;
}

int32_t dmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count) {
  clearReady();
  const uint32_t words = ram == nullptr ? 0 : wordsInsideRam(index, count);
  const uint32_t* src = words > 0 ? ram + index : nullptr;
  for (uint32_t i = 0; i < words;) {
    // A word with nothing left to load completes the load and is dropped.
    if (gpu.writeMode == WriteMode::imageLoad)
      i += loadImageWords(src + i, words - i);
    else
      buildCommandWord(src[i++], true);
  }
  setReady();
  return 0;
}

int32_t dmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count) {
  clearReady();
  const uint32_t words = ram == nullptr ? 0 : wordsInsideRam(index, count);
  uint32_t* dst = words > 0 ? ram + index : nullptr;
  uint32_t i = 0;
  if (words > 0 && gpu.readMode == ReadMode::imageStore) {
    if (gpu.store.idle())
      gpu.readMode = ReadMode::latch;
    else
      i = readStoreWords(dst, words);
  }
  // Once the store has ended, the remaining words all take the last word read.
  for (; i < words; ++i) dst[i] = gpu.readLatch;
  setReady();
  return 0;
}
