#include "gpudump.h"

#include <cstdio>
#include <cstring>

namespace host {

namespace {

const char kMagicV1r1[16] = {'P', 'S', 'X', 'G', 'P', 'U', 'D', 'U', 'M', 'P', 'v', '1', 'r', '1', 0, 0};
const char kMagicV1[14] = {'P', 'S', 'X', 'G', 'P', 'U', 'D', 'U', 'M', 'P', 'v', '1', 0, 0};

std::uint32_t wordAt(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void putWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
  out.push_back(static_cast<std::uint8_t>(w));
  out.push_back(static_cast<std::uint8_t>(w >> 8));
  out.push_back(static_cast<std::uint8_t>(w >> 16));
  out.push_back(static_cast<std::uint8_t>(w >> 24));
}

}  // namespace

bool parseDump(const std::vector<std::uint8_t>& data, ParsedDump& out, std::string& error) {
  out = ParsedDump{};
  std::size_t pos;
  if (data.size() >= sizeof kMagicV1r1 && std::memcmp(data.data(), kMagicV1r1, sizeof kMagicV1r1) == 0) {
    pos = sizeof kMagicV1r1;
  } else if (data.size() >= sizeof kMagicV1 && std::memcmp(data.data(), kMagicV1, sizeof kMagicV1) == 0) {
    pos = sizeof kMagicV1;
    out.oldMagic = true;
  } else {
    error = "not a GPUDUMP stream (no PSXGPUDUMPv1r1 or PSXGPUDUMPv1 magic)";
    return false;
  }
  while (pos < data.size()) {
    if (data.size() - pos < 4) {
      out.truncated = true;
      break;
    }
    std::uint32_t header = wordAt(&data[pos]);
    pos += 4;
    std::size_t length = header & 0xFFFFFF;
    if ((data.size() - pos) / 4 < length) {
      out.truncated = true;
      break;
    }
    Packet packet;
    packet.type = static_cast<std::uint8_t>(header >> 24);
    packet.words.resize(length);
    for (std::size_t i = 0; i < length; ++i, pos += 4) packet.words[i] = wordAt(&data[pos]);
    out.packets.push_back(std::move(packet));
  }
  return true;
}

std::vector<std::uint8_t> formatDump(const std::vector<Packet>& packets) {
  std::vector<std::uint8_t> out(kMagicV1r1, kMagicV1r1 + sizeof kMagicV1r1);
  for (const Packet& p : packets) {
    std::size_t done = 0;
    do {
      std::size_t n = p.words.size() - done;
      if (n > kMaxPacketWords) n = kMaxPacketWords;
      putWord(out, (std::uint32_t(p.type) << 24) | static_cast<std::uint32_t>(n));
      for (std::size_t i = 0; i < n; ++i) putWord(out, p.words[done + i]);
      done += n;
    } while (done < p.words.size());
  }
  return out;
}

Packet textPacket(std::uint8_t type, const std::string& text) {
  Packet p;
  p.type = type;
  p.words.assign((text.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    p.words[i / 4] |= std::uint32_t(static_cast<std::uint8_t>(text[i])) << (8 * (i % 4));
  return p;
}

std::string packetText(const Packet& packet) {
  std::string text;
  for (std::uint32_t w : packet.words)
    for (int i = 0; i < 4; ++i) text.push_back(static_cast<char>(w >> (8 * i)));
  std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& data) {
  data.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace host
