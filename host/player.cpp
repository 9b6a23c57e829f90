#include "player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo_stream.h"
#include "host_window.h"
#include "pictures.h"

namespace host {

namespace {

constexpr std::size_t kRamWords = 2u * 1024 * 1024 / 4;
// Words handed over through the RAM image start after its first 4 KiB.
constexpr std::size_t kRamBase = 1024;
constexpr std::uint32_t kChainEnd = 0x00FFFFFF;
constexpr std::size_t kChainNodeWords = 32;
// The most GPUREAD words one packet reads: the largest VRAM store (1024 x 512 pixels);
// beyond it the port only repeats its last word.
constexpr std::uint32_t kMaxReadWords = kVramBytes / 4;
constexpr std::uint32_t kStatusInterlaced = 1u << 22;
constexpr std::uint32_t kStatusReadReady = 1u << 27;
constexpr std::uint32_t kStatusField = 1u << 31;

}  // namespace

Player::Player(PluginApi& api, Delivery delivery) : api_(api), delivery_(delivery), ram_(kRamWords, 0) {}

bool Player::attachTable(void* window) {
  record_[kRecordRam] = reinterpret_cast<HostWord>(ram_.data());
  record_[kRecordWindow] = reinterpret_cast<HostWord>(window);
  if (api_.psepInitialize(record_) != 0) return false;
  for (RecordWord word : kRecordEntries)
    if (record_[word] == 0) return false;
  table_ = true;
  return true;
}

std::int32_t Player::init() {
  return table_ ? entry<std::int32_t (HOST_CALL*)()>(kRecordInit)() : api_.GPUinit();
}
std::int32_t Player::shutdown() {
  return table_ ? entry<std::int32_t (HOST_CALL*)()>(kRecordShutdown)() : api_.GPUshutdown();
}
std::int32_t Player::open(void* window) {
  return table_ ? entry<std::int32_t (HOST_CALL*)()>(kRecordOpen)() : api_.GPUopen(window);
}
std::int32_t Player::close() {
  return table_ ? entry<std::int32_t (HOST_CALL*)()>(kRecordClose)() : api_.GPUclose();
}

void Player::prepare(const std::vector<Packet>& packets) {
  steerField_ = std::any_of(packets.begin(), packets.end(),
                            [](const Packet& p) { return p.type == kPacketInterlaceField; });
  field_ = 0;
}

void Player::play(const std::vector<Packet>& packets) {
  prepare(packets);
  for (const Packet& p : packets) play(p);
}

bool Player::readCount(const Packet& p, std::size_t& count) {
  if (p.words.size() != 1) {
    ++stats.malformed;
    return false;
  }
  count = std::min(p.words[0], kMaxReadWords);
  return true;
}

// The field the stream recorded, given to the plugin before the data it applies to: with
// the host record the status word is shared and bit 31 is written there; through the
// exports only a status read flips it, and only while the display is interlaced.
void Player::steerField() {
  if (!steerField_) return;
  if (table_) {
    record_[kRecordStatus] = (record_[kRecordStatus] & ~HostWord{kStatusField}) | (field_ ? kStatusField : 0);
    return;
  }
  std::uint32_t status = api_.GPUreadStatus();
  if (!(status & kStatusInterlaced)) {
    if (((status & kStatusField) != 0) != (field_ != 0)) ++stats.fieldsNotSet;
    return;
  }
  if (((status & kStatusField) != 0) != (field_ != 0)) api_.GPUreadStatus();
}

void Player::play(const Packet& p) {
  ++stats.packets;
  switch (p.type) {
    case kPacketGp0:
      stats.gp0Words += p.words.size();
      steerField();
      writeGp0(p.words);
      break;
    case kPacketGp1:
      stats.gp1Words += p.words.size();
      for (std::uint32_t w : p.words) writeStatus(w);
      break;
    case kPacketVsync:
      ++stats.vsyncs;
      updateLace();
      pumpMessages();
      break;
    case kPacketDiscardRead:
    case kPacketReadback: {
      std::size_t count = 0;
      if (!readCount(p, count)) break;
      std::vector<std::uint32_t> got = read(count);
      if (p.type == kPacketDiscardRead) {
        stats.readWords += got.size();
        break;
      }
      // What a read-back hands back: its hash, so that replays can be compared.
      stats.readbackWords += got.size();
      std::printf("read back %zu words: %016llx\n", got.size(),
                  static_cast<unsigned long long>(fnv1a64(got.data(), got.size() * 4)));
      break;
    }
    case kPacketInterlaceField:
      if (p.words.size() != 1) ++stats.malformed;
      else field_ = p.words[0] & 1;
      break;
    case kPacketTraceBegin:
    case kPacketGpuVersion:
    case kPacketGameId:
    case kPacketVideoFormat:
    case kPacketComment:
      break;
    default:
      ++stats.skipped;  // a packet type this player does not know
      break;
  }
}

void Player::writeData(std::uint32_t w) {
  if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(kRecordWriteData)(w);
  else api_.GPUwriteData(w);
}
void Player::writeStatus(std::uint32_t w) {
  if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(kRecordWriteStatus)(w);
  else api_.GPUwriteStatus(w);
}
std::uint32_t Player::readData() {
  return table_ ? entry<std::uint32_t (HOST_CALL*)()>(kRecordReadData)() : api_.GPUreadData();
}
void Player::updateLace() {
  if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(kRecordUpdateLace)(0);
  else api_.GPUupdateLace();
}
void Player::sliceIn(std::uint32_t index, std::uint32_t count) {
  if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t, std::uint32_t)>(kRecordSliceIn)(index, count);
  else api_.GPUdmaSliceIn(ram_.data(), index, count);
}
void Player::sliceOut(std::uint32_t index, std::uint32_t count) {
  if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t, std::uint32_t)>(kRecordSliceOut)(index, count);
  else api_.GPUdmaSliceOut(ram_.data(), index, count);
}
void Player::chain(std::uint32_t address) {
  if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t)>(kRecordChain)(address);
  else api_.GPUdmaChain(ram_.data(), address);
}

void Player::writeGp0(const std::vector<std::uint32_t>& words) {
  if (words.empty()) return;
  switch (delivery_) {
    case Delivery::mem:
      if (!table_) {
        std::vector<std::uint32_t> copy = words;  // the plugin may not keep the host's words
        api_.GPUwriteDataMem(copy.data(), static_cast<std::int32_t>(copy.size()));
        break;
      }
      [[fallthrough]];  // the record has no entry for a block of words
    case Delivery::port:
      for (std::uint32_t w : words) writeData(w);
      break;
    case Delivery::slice: {
      // Through the RAM image in pieces that fit after its first 4 KiB.
      const std::size_t room = kRamWords - kRamBase;
      for (std::size_t done = 0; done < words.size();) {
        std::size_t n = std::min(room, words.size() - done);
        std::memcpy(&ram_[kRamBase], &words[done], n * 4);
        sliceIn(static_cast<std::uint32_t>(kRamBase), static_cast<std::uint32_t>(n));
        done += n;
      }
      break;
    }
    case Delivery::chain: {
      // A linked list of nodes of up to 32 words, as games build them, in as many
      // walks as the RAM image needs.
      std::size_t done = 0;
      while (done < words.size()) {
        std::size_t at = kRamBase;
        std::size_t previousHeader = 0;
        bool first = true;
        while (done < words.size() && at + kChainNodeWords + 1 < kRamWords) {
          std::size_t n = std::min(kChainNodeWords, words.size() - done);
          if (!first) ram_[previousHeader] = (ram_[previousHeader] & 0xFF000000u) | static_cast<std::uint32_t>(at * 4);
          ram_[at] = (static_cast<std::uint32_t>(n) << 24) | kChainEnd;
          std::memcpy(&ram_[at + 1], &words[done], n * 4);
          previousHeader = at;
          first = false;
          at += n + 1;
          done += n;
        }
        chain(static_cast<std::uint32_t>(kRamBase * 4));
      }
      break;
    }
  }
}

std::vector<std::uint32_t> Player::read(std::size_t n) {
  std::vector<std::uint32_t> got(n, 0);
  if (n == 0) return got;
  if (delivery_ == Delivery::slice || delivery_ == Delivery::chain) {
    const std::size_t room = kRamWords - kRamBase;
    for (std::size_t done = 0; done < n;) {
      std::size_t k = std::min(room, n - done);
      sliceOut(static_cast<std::uint32_t>(kRamBase), static_cast<std::uint32_t>(k));
      std::memcpy(&got[done], &ram_[kRamBase], k * 4);
      done += k;
    }
  } else if (delivery_ == Delivery::port || table_ || !storeInProgress()) {
    // Word by word; also with block delivery when no VRAM store is in progress: the words
    // are then the answer of a GPU-information request, which a program reads from the
    // port one by one (a block read leaves its destination as it was).
    for (std::uint32_t& w : got) w = readData();
  } else {
    api_.GPUreadDataMem(got.data(), static_cast<std::int32_t>(n));
  }
  return got;
}

// Status bit 27: VRAM is ready to be read. While interlaced every status read flips bit 31,
// so a second read puts the field back.
bool Player::storeInProgress() {
  std::uint32_t status = api_.GPUreadStatus();
  if (status & kStatusInterlaced) api_.GPUreadStatus();
  return (status & kStatusReadReady) != 0;
}

bool loadStream(const Options& o, std::vector<Packet>& packets) {
  if (o.stream.empty()) {
    packets = demoStream(o.frames);
    return true;
  }
  std::vector<std::uint8_t> data;
  if (!readFile(o.stream, data)) {
    std::fprintf(stderr, "kestrine-host: cannot read %s\n", o.stream.c_str());
    return false;
  }
  ParsedDump dump;
  std::string error;
  if (!parseDump(data, dump, error)) {
    std::fprintf(stderr, "kestrine-host: %s: %s\n", o.stream.c_str(), error.c_str());
    return false;
  }
  if (dump.truncated) std::printf("stream: the last packet is cut short and was dropped\n");
  packets = std::move(dump.packets);
  return true;
}

}  // namespace host
