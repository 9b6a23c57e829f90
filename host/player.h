// The stream player: hands a GPU command stream's packets to the plugin, through its exports
// or through the entries psepInitialize puts in the host record, delivering GP0 words the
// way the options ask (one block, word by word, DMA slices or DMA chains over the 2 MiB RAM
// image the player owns), and counts what it did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpudump.h"
#include "options.h"
#include "plugin_api.h"
#include "records.h"

namespace host {

struct Stats {
  std::size_t packets = 0, gp0Words = 0, gp1Words = 0, vsyncs = 0, readWords = 0,
              readbackWords = 0, skipped = 0, malformed = 0;
  // GP0 packets played with status bit 31 other than the stream's interlace field: the
  // display was not interlaced, and the exports give no other way to set that bit.
  std::size_t fieldsNotSet = 0;
};

class Player {
 public:
  Player(PluginApi& api, Delivery delivery);

  // Hands the plugin the host record (RAM image and window); from then on every call goes
  // through the entries the plugin wrote into it. False when an entry was left empty.
  bool attachTable(void* window);
  bool table() const { return table_; }
  std::uint32_t statusInRecord() const { return static_cast<std::uint32_t>(record_[kRecordStatus]); }

  std::int32_t init();
  std::int32_t shutdown();
  std::int32_t open(void* window);
  std::int32_t close();

  // Looks ahead over the stream before it is played packet by packet: whether it carries
  // interlace-field packets (then status bit 31 is steered to the stream's field, 0 before
  // the first such packet).
  void prepare(const std::vector<Packet>& packets);
  void play(const std::vector<Packet>& packets);
  void play(const Packet& p);

  Stats stats;

 private:
  template <typename Fn>
  Fn entry(RecordWord word) const {
    return reinterpret_cast<Fn>(record_[word]);
  }

  void writeData(std::uint32_t w);
  void writeStatus(std::uint32_t w);
  std::uint32_t readData();
  void updateLace();
  void sliceIn(std::uint32_t index, std::uint32_t count);
  void sliceOut(std::uint32_t index, std::uint32_t count);
  void chain(std::uint32_t address);
  void writeGp0(const std::vector<std::uint32_t>& words);
  std::vector<std::uint32_t> read(std::size_t n);
  // The GPUREAD word count of a discard or read-back packet; false when malformed.
  bool readCount(const Packet& p, std::size_t& count);
  void steerField();
  bool storeInProgress();

  PluginApi& api_;
  Delivery delivery_;
  std::vector<std::uint32_t> ram_;
  HostWord record_[kRecordWords] = {};
  bool table_ = false;
  bool steerField_ = false;  // the stream carries interlace-field packets
  std::uint32_t field_ = 0;  // the stream's status bit 31
};

// The stream the options name (a GPUDUMP file, or the built-in demo); false, with the reason
// on stderr, when the file cannot be read or is not a GPUDUMP stream.
bool loadStream(const Options& o, std::vector<Packet>& packets);

}  // namespace host
