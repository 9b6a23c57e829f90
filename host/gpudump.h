// GPU command streams in the GPUDUMP format (v1r1, and the older v1): a magic, then packets
// of a one-word header (type in bits 24-31, payload length in words in bits 0-23) and their
// payload words, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum PacketType : std::uint8_t {
  kPacketGp0 = 0,          // data-port words
  kPacketGp1 = 1,          // control words, one by one
  kPacketVsync = 2,        // a retrace; 0 to 2 words of time stamp
  kPacketDiscardRead = 3,  // read as many GPUREAD words as the payload holds, ignore them
  kPacketReadback = 4,     // read the payload's words from GPUREAD and compare
  kPacketTraceBegin = 5,   // the recorded frames start here
  kPacketGpuVersion = 6,
  kPacketInterlaceField = 7,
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

// Text packets: bytes padded with zeros to whole words.
Packet textPacket(std::uint8_t type, const std::string& text);
std::string packetText(const Packet& packet);

bool readFile(const std::string& path, std::vector<std::uint8_t>& data);
bool writeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace host
