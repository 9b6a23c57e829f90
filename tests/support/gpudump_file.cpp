/*
 * Reads a recorded GPU dump into packets and plays them back through the port entries. readDump
 * copies the file into memory and cuts it into typed packets; replayDump sends each on by type,
 * skipping types it doesn't know.
 */
#include "support/gpudump_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "host/port_entries.h"

std::vector<DumpPacket> readDump(const std::string& path, bool& whole) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<DumpPacket> packets;
  whole = bytes.size() >= 16 && std::memcmp(bytes.data(), "PSXGPUDUMPv1r1\0\0", 16) == 0 &&
          bytes.size() % 4 == 0;
  size_t pos = 16;
  // The check for a multiple of four lets each header be read whole, as pos moves in fours. Header
  // 0x00000003 means type 0 with three words, moving pos by 16.
  while (whole && pos < bytes.size()) {
    uint32_t header;
    std::memcpy(&header, bytes.data() + pos, 4);
    const size_t n = header & 0xFFFFFF;
    if (pos + 4 + n * 4 > bytes.size()) {
      whole = false;
      break;
    }
    DumpPacket p{static_cast<uint8_t>(header >> 24), std::vector<uint32_t>(n)};
    if (n) std::memcpy(p.words.data(), bytes.data() + pos + 4, n * 4);
    packets.push_back(std::move(p));
    pos += 4 + n * 4;
  }
  return packets;
}

void replayDump(const std::vector<DumpPacket>& packets) {
  for (const DumpPacket& p : packets) {
    switch (p.type) {
      case 0: portWriteDataMem(p.words.data(), static_cast<int32_t>(p.words.size())); break;
      case 1: for (uint32_t w : p.words) portWriteStatus(w); break;
      case 2: portUpdateLace(); break;
      case 3: for (uint32_t i = 0; i < p.words.at(0); ++i) portReadData(); break;
      default: break;
    }
  }
}
