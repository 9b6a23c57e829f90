/*
 * Turns byte buffers into packet lists and back, and judges whether a buffer keeps to the format.
 * parseDump is the lenient reader: it takes either magic and keeps what came before a cut.
 * checkDump walks the bytes on its own and gathers faults, going on for as long as it can tell
 * where the next packet starts. formatDump writes the newer magic only, so a stream read with the
 * older one changes its header when saved. No state is kept between calls.
 */
#include "gpudump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

const char kMagicV1r1[16] = {'P', 'S', 'X', 'G', 'P', 'U', 'D', 'U', 'M', 'P', 'v', '1', 'r', '1', 0, 0};
const char kMagicV1[14] = {'P', 'S', 'X', 'G', 'P', 'U', 'D', 'U', 'M', 'P', 'v', '1', 0, 0};

// Builds the value byte by byte, so neither the machine's byte order nor alignment matters; after
// the 14-byte magic the words do start off a 4-byte boundary. The caller makes sure that four
// bytes are there.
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
  // The two magics differ at byte 12 ('r' against zero), so at most one can match. The size is
  // tested first because memcmp reads the full length.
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
    // Compares in whole words: with 10 bytes left, 10 / 4 = 2, so a length of 2 passes and a
    // length of 3 marks the stream truncated.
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
    // Runs at least once, so a packet with no payload still gets its header. A payload of
    // 0x1000000 words becomes two packets of the same type, with 0xFFFFFF words and 1 word.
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

// The inner braces make a list of one word holding `count`, not a vector of `count` words.
Packet readPacket(std::uint8_t type, std::uint32_t count) { return Packet{type, {count}}; }

bool checkDump(const std::vector<std::uint8_t>& data, std::vector<std::string>& problems) {
  problems.clear();
  auto fault = [&](std::size_t at, const char* what, unsigned long value = 0) {
    char text[160];
    std::snprintf(text, sizeof text, "byte %zu: ", at);
    std::string line = text;
    std::snprintf(text, sizeof text, what, value);
    problems.push_back(line + text);
  };
  if (data.size() < sizeof kMagicV1r1 || std::memcmp(data.data(), kMagicV1r1, sizeof kMagicV1r1) != 0) {
    fault(0, "no PSXGPUDUMPv1r1 magic");
    return false;
  }
  if (data.size() % 4 != 0) fault(data.size() - data.size() % 4, "the file size is not a whole number of words");
  bool dataSeen = false;  // a packet of types 0 to 5
  bool traceBegun = false;
  std::size_t pos = sizeof kMagicV1r1;
  // The 16-byte magic and whole-word packets keep pos a multiple of 4, so the one to three bytes
  // this loop can leave over are those the size test has reported.
  while (data.size() - pos >= 4) {
    const std::size_t at = pos;
    std::uint32_t header = wordAt(&data[pos]);
    pos += 4;
    const std::size_t length = header & 0xFFFFFF;
    const unsigned type = header >> 24;
    // Without a usable length the next header cannot be found, so the check ends here; the faults
    // below leave pos right and the walk goes on.
    if ((data.size() - pos) / 4 < length) {
      fault(at, "the packet claims %lu payload words, more than the file holds", length);
      return false;
    }
    const std::uint8_t* payload = &data[pos];
    pos += 4 * length;
    // The result lets a case read its payload word only once the word is known to be there.
    auto exactly = [&](std::size_t words) {
      if (length == words) return true;
      fault(at, type == kPacketTraceBegin ? "trace begin with %lu payload words, not 0"
                                          : "a fixed-size packet with %lu payload words, not 1",
            length);
      return false;
    };
    switch (type) {
      case kPacketGp0:
      case kPacketGp1:
        dataSeen = true;
        break;
      case kPacketVsync:
        dataSeen = true;
        if (length > 2) fault(at, "a retrace with %lu time-stamp words, more than 2", length);
        break;
      case kPacketDiscardRead:
      case kPacketReadback:
        dataSeen = true;
        exactly(1);
        break;
      case kPacketTraceBegin:
        dataSeen = true;
        exactly(0);
        if (traceBegun) fault(at, "a second trace begin");
        traceBegun = true;
        break;
      case kPacketGpuVersion:
        if (dataSeen) fault(at, "the GPU version after GPU data");
        if (exactly(1)) {
          std::uint32_t version = wordAt(payload);
          if (version < 1 || version > 3) fault(at, "GPU version %lu (only 1 to 3 are defined)", version);
        }
        break;
      case kPacketInterlaceField:
        if (exactly(1) && (wordAt(payload) & ~1u) != 0)
          fault(at, "interlace field 0x%lX: only bit 0 is defined", wordAt(payload));
        break;
      case kPacketGameId:
      case kPacketVideoFormat:
      case kPacketComment: {
        const std::uint8_t* end = payload + 4 * length;
        // The bytes 41 42 00 00 pass and 41 00 42 00 fail. A text that fills its last word has no
        // zero, which leaves an empty range that passes.
        const std::uint8_t* zero = std::find(payload, end, std::uint8_t{0});
        if (std::find_if(zero, end, [](std::uint8_t b) { return b != 0; }) != end)
          fault(at, "a text padded with bytes other than zero");
        break;
      }
      default:
        break;  // a type of a later revision: readers skip it
    }
  }
  return problems.empty();
}

Packet textPacket(std::uint8_t type, const std::string& text) {
  Packet p;
  p.type = type;
  // Rounds up to whole words: "ABCDE" becomes 0x44434241 and 0x00000045, and an empty text gives
  // no words. The unsigned byte cast below keeps characters from 0x80 up from sign-extending into
  // the higher bytes.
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
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart. After an
  // error, data keeps what was read so far.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFile(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands left of && so that it runs even after a short write. It flushes buffered bytes,
  // so its result counts too.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace host
