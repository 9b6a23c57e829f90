// GPU command streams in the GPUDUMP format (v1r1, the public standard; the older 14-byte v1
// magic is still read): a 16-byte magic, then packets of a one-word header (type in bits
// 24-31, payload length in words in bits 0-23) and their payload words, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum PacketType : std::uint8_t {
  kPacketGp0 = 0,          // data-port words
  kPacketGp1 = 1,          // control words, one by one
  kPacketVsync = 2,        // a retrace; 0 to 2 words of time stamp
  kPacketDiscardRead = 3,  // one word: the number of GPUREAD words to read and throw away
  kPacketReadback = 4,     // one word: the number of GPUREAD words to read and hand back
  kPacketTraceBegin = 5,   // no payload: the packets before it only restore the GPU's state
  kPacketGpuVersion = 6,   // one word (1, 2 or 3), only before any packet of types 0 to 5
  kPacketInterlaceField = 7,  // one word: bit 0 is status bit 31 from here on
  kPacketGameId = 0x10,    // text
  kPacketVideoFormat = 0x11,  // text: the region's video format
  kPacketComment = 0x12,   // text
};

struct Packet {
  std::uint8_t type = 0;
  std::vector<std::uint32_t> words;
};

inline constexpr std::size_t kMaxPacketWords = 0xFFFFFF;

struct ParsedDump {
  std::vector<Packet> packets;
  bool oldMagic = false;   // the 14-byte v1 magic
  bool truncated = false;  // the last packet was cut short; it is dropped
};

// False (with a reason) when the magic is not there; a packet cut short at the end of the
// data is dropped and reported, everything before it is kept.
bool parseDump(const std::vector<std::uint8_t>& data, ParsedDump& out, std::string& error);
// The v1r1 magic and every packet; packets longer than the header can say are split.
std::vector<std::uint8_t> formatDump(const std::vector<Packet>& packets);

// A discard or read-back packet for `count` GPUREAD words.
Packet readPacket(std::uint8_t type, std::uint32_t count);

// The strict check of a GPUDUMP v1r1 file: the 16-byte v1r1 magic, a size in whole words,
// every packet's payload inside the file, the fixed payload sizes (0 to 2 words for a
// retrace, exactly 1 for a discard, a read-back, the GPU version and the interlace field,
// none for trace begin), GPU version values 1 to 3 and the version only before any packet
// of types 0 to 5, at most one trace begin, text packets padded with zeros only. Packet types
// the standard does not define are allowed (readers skip them). True when nothing is
// wrong; otherwise each fault, with the byte offset of its packet, is in `problems`.
bool checkDump(const std::vector<std::uint8_t>& data, std::vector<std::string>& problems);

// Text packets: bytes padded with zeros to whole words.
Packet textPacket(std::uint8_t type, const std::string& text);
std::string packetText(const Packet& packet);

bool readFile(const std::string& path, std::vector<std::uint8_t>& data);
bool writeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace host
