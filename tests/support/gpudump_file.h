// Reading back a GPUDUMP file the plugin recorded, and replaying its packets through the
// port entries as kestrine-host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DumpPacket {
  uint8_t type;
  std::vector<uint32_t> words;
};

// The file's packets after the 16-byte magic; `whole` is false when the magic is wrong or
// the last packet is cut.
std::vector<DumpPacket> readDump(const std::string& path, bool& whole);

// Data words, control words, retraces and throw-away reads through the port entries.
void replayDump(const std::vector<DumpPacket>& packets);
