// kestrine-host's file formats: GPUDUMP streams read and written, and the PNG writer
// (checked against zlib's own decoder and an independent CRC).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#if defined(KESTRINE_HAVE_ZLIB)
#include <zlib.h>
#endif

#include "bmp_reader.h"
#include "demo_stream.h"
#include "gpudump.h"
#include "png_writer.h"

namespace {

using namespace host;

// Builds small dump, PNG and BMP files in memory, passes them to the host's readers and writers,
// and compares the results byte by byte or with a second decoder. The dump tests cover a tolerant
// parser, a formatter that should reproduce what was parsed, and a strict checker that reports
// faults as text. Damaged and undersized input is tried for each format. The helpers fix the byte
// order: dumps and BMP files store the low byte first, PNG the high byte first.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Appends the low byte first whatever the machine's own order: 0xE1000123 becomes 23 01 00 E1.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

TEST(GpuDump, ReadsBothMagicsAndEveryPacketTypeAndSkipsNothingSilently) {
  for (bool old : {false, true}) {
    // The explicit lengths keep the two zero bytes that end each magic; a string built from the
    // bare literal would stop at the first of them.
    std::vector<std::uint8_t> data =
        old ? bytes(std::string("PSXGPUDUMPv1\0\0", 14)) : bytes(std::string("PSXGPUDUMPv1r1\0\0", 16));
    // A packet header has the type in its top byte and the number of payload words in the lower 24
    // bits, so this is type 0 with two words to follow.
    putWord(data, 0x00000002);  // GP0, two words
    putWord(data, 0xE1000123);
    putWord(data, 0xE2000000);
    putWord(data, 0x01000001);  // GP1
    putWord(data, 0x08000001);
    // A count of zero is valid: the next word is already another header, and the packet comes out
    // with no words.
    putWord(data, 0x02000000);  // vsync without a time stamp
    putWord(data, 0x7F000001);  // a type nobody knows, kept for the player to skip
    putWord(data, 0xDEADBEEF);
    ParsedDump dump;
    std::string error;
    ASSERT_TRUE(parseDump(data, dump, error)) << error;
    EXPECT_EQ(dump.oldMagic, old);
    EXPECT_FALSE(dump.truncated);
    ASSERT_EQ(dump.packets.size(), 4u);
    EXPECT_EQ(dump.packets[0].type, kPacketGp0);
    EXPECT_EQ(dump.packets[0].words, (std::vector<std::uint32_t>{0xE1000123, 0xE2000000}));
    EXPECT_EQ(dump.packets[1].words, (std::vector<std::uint32_t>{0x08000001}));
    EXPECT_EQ(dump.packets[2].type, kPacketVsync);
    EXPECT_TRUE(dump.packets[2].words.empty());
    EXPECT_EQ(dump.packets[3].type, 0x7F);
  }
}

TEST(GpuDump, BadMagicAndCutShortPackets) {
  ParsedDump dump;
  std::string error;
  EXPECT_FALSE(parseDump(bytes("PSXGPUDUMPv2\0\0"), dump, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(parseDump({}, dump, error));

  std::vector<std::uint8_t> data = bytes(std::string("PSXGPUDUMPv1r1\0\0", 16));
  putWord(data, 0x00000001);
  putWord(data, 0x11111111);
  // The count claims 16,777,215 words but one follows. The parser still succeeds, keeps the
  // complete packet before it and sets the truncated flag.
  putWord(data, 0x00FFFFFF);  // claims 16 M words
  putWord(data, 0x22222222);
  ASSERT_TRUE(parseDump(data, dump, error));
  EXPECT_TRUE(dump.truncated);
  ASSERT_EQ(dump.packets.size(), 1u);
  // The data is 32 bytes long: the magic, one whole packet and the broken one. Taking 6 away
  // leaves 2 bytes of the second header, less than a word.
  data.erase(data.end() - 6, data.end());  // a header cut in the middle
  ASSERT_TRUE(parseDump(data, dump, error));
  EXPECT_TRUE(dump.truncated);
  EXPECT_EQ(dump.packets.size(), 1u);
}

TEST(GpuDump, RandomBytesAfterTheMagicNeverCrashAndReformatTheSame) {
  // A fixed seed makes every run use the same bytes, so a failing round can be repeated.
  std::uint32_t seed = 99;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> data = bytes(std::string("PSXGPUDUMPv1r1\0\0", 16));
    int n = round * 5;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mostly small packet lengths so that packets are found, now and then huge ones.
      std::uint8_t b = static_cast<std::uint8_t>(seed >> 16);
      // The magic is 16 bytes, so i % 4 == 2 is the third byte of a word, bits 16 to 23 of a
      // possible header's count. It is zeroed unless three seed bits are all clear, which keeps
      // most counts below 65,536.
      data.push_back((i % 4 == 2 && (seed & 0x700)) ? 0 : b);
    }
    ParsedDump dump;
    std::string error;
    // Once the magic is right, parsing must succeed whatever follows; junk can only shorten the
    // packet list.
    ASSERT_TRUE(parseDump(data, dump, error));
    std::size_t words = 0;
    // Each packet takes one header word plus its payload.
    for (const Packet& p : dump.packets) words += 1 + p.words.size();
    // Checked before the comparison below, which reads that many bytes from data and would
    // otherwise run past its end.
    ASSERT_LE(16 + 4 * words, data.size());
    // What was read is written back as the same bytes, up to a cut-short end.
    std::vector<std::uint8_t> again = formatDump(dump.packets);
    ASSERT_EQ(again.size(), 16 + 4 * words);
    ASSERT_TRUE(std::equal(again.begin(), again.end(), data.begin())) << "round " << round;
  }
}

TEST(GpuDump, WrittenStreamReadsBackTheSame) {
  std::vector<Packet> demo = demoStream(2);
  std::vector<std::uint8_t> data = formatDump(demo);
  // The formatter writes the newer, 16-byte magic.
  EXPECT_EQ(std::memcmp(data.data(), "PSXGPUDUMPv1r1\0\0", 16), 0);
  ParsedDump dump;
  std::string error;
  ASSERT_TRUE(parseDump(data, dump, error));
  // Stops the test on a mismatch, because the loop indexes both lists by the demo's length.
  ASSERT_EQ(dump.packets.size(), demo.size());
  for (std::size_t i = 0; i < demo.size(); ++i) {
    EXPECT_EQ(dump.packets[i].type, demo[i].type) << i;
    EXPECT_EQ(dump.packets[i].words, demo[i].words) << i;
  }
  EXPECT_EQ(packetText(demo[0]), "kestrine-host built-in demo stream");
  // Four characters fill the word exactly, so the text must be read back without relying on a zero
  // terminator.
  EXPECT_EQ(packetText(textPacket(kPacketComment, "abcd")), "abcd");
}

// The strict check: a stream as kestrine-host writes it conforms; each fault of a hand-made
// file is named, and a reader's tolerance (old magic, unknown types) is not the checker's.
TEST(GpuDump, StrictCheckNamesEachFault) {
  // The same list goes to every call and its first entry is compared each time, so these checks
  // also depend on checkDump dropping the faults of earlier calls.
  std::vector<std::string> problems;
  std::vector<std::uint8_t> written = formatDump(demoStream(2));
  EXPECT_TRUE(checkDump(written, problems)) << (problems.empty() ? "" : problems[0]);

  struct Case {
    const char* name;
    // Headers and payloads run together here: 0x06000001 followed by 2 is a type 6 packet with one
    // payload word.
    std::vector<std::uint32_t> words;  // packets after the v1r1 magic
    // A part of the message that must occur in the first problem reported.
    const char* fault;                 // nullptr: conforms
  };
  // Each faulty row breaks one rule. In the junk-padding row the first word holds the characters 2
  // and 1 and two zeros, so the 0x41 after them lies beyond the end of the text. The interlace row
  // sets bit 31 as well as bit 0.
  const Case cases[] = {
      {"version, comment, trace begin, data, reads, field, unknown type",
       {0x06000001, 2, 0x12000001, 0x00006968, 0x05000000, 0x00000001, 0xE1000000, 0x03000001, 8,
        0x04000001, 2, 0x07000001, 1, 0x02000002, 1, 2, 0x7F000002, 5, 6},
       nullptr},
      {"discard with the words themselves", {0x03000002, 0, 0}, "not 1"},
      {"read-back without its count", {0x04000000}, "not 1"},
      {"version after data", {0x01000001, 0x08000000, 0x06000001, 2}, "after GPU data"},
      {"version after trace begin", {0x05000000, 0x06000001, 2}, "after GPU data"},
      {"reserved version", {0x06000001, 4}, "only 1 to 3"},
      {"trace begin with a payload", {0x05000001, 0}, "not 0"},
      {"two trace begins", {0x05000000, 0x05000000}, "second trace begin"},
      {"retrace with three words", {0x02000003, 1, 2, 3}, "more than 2"},
      {"interlace field with other bits", {0x07000001, 0x80000001}, "only bit 0"},
      {"text padded with junk", {0x10000002, 0x00003132, 0x00000041}, "other than zero"},
      {"payload past the end", {0x00000003, 1}, "more than the file holds"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data = bytes(std::string("PSXGPUDUMPv1r1\0\0", 16));
    for (std::uint32_t w : c.words) putWord(data, w);
    bool ok = checkDump(data, problems);
    if (!c.fault) {
      EXPECT_TRUE(ok) << c.name << ": " << (problems.empty() ? "" : problems[0]);
      continue;
    }
    EXPECT_FALSE(ok) << c.name;
    // Must stop the test when the list is empty, since the next line reads its first entry.
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems[0].find(c.fault), std::string::npos) << c.name << ": " << problems[0];
  }

  // The tolerant parser accepts this same magic, but the strict check refuses it.
  std::vector<std::uint8_t> old = bytes(std::string("PSXGPUDUMPv1\0\0", 14));
  EXPECT_FALSE(checkDump(old, problems));
  std::vector<std::uint8_t> ragged = written;
  // One extra byte leaves the file's length no longer a multiple of the 4-byte word.
  ragged.push_back(0);
  EXPECT_FALSE(checkDump(ragged, problems));
}

TEST(DemoStream, HasEveryKindOfCommandAndOneRetracePerFrame) {
  std::vector<Packet> demo = demoStream(4);
  std::vector<bool> seen(256, false);
  int vsyncs = 0;
  for (const Packet& p : demo) {
    if (p.type == kPacketVsync) ++vsyncs;
    // Only the first word of a packet is looked at, so a listed command counts only if it opens a
    // GP0 packet. Command words further inside a packet are not seen.
    if (p.type == kPacketGp0 && !p.words.empty()) seen[p.words[0] >> 24] = true;
  }
  EXPECT_EQ(vsyncs, 4);
  for (int command : {0x02, 0x20, 0x24, 0x28, 0x2A, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x32, 0x34,
                      0x38, 0x3C, 0x40, 0x48, 0x4C, 0x50, 0x58, 0x5C, 0x60, 0x62, 0x64, 0x65,
                      0x66, 0x68, 0x70, 0x74, 0x78, 0x7C, 0x80, 0xA0, 0xC0, 0xE1, 0xE2, 0xE3,
                      0xE4, 0xE5, 0xE6})
    EXPECT_TRUE(seen[command]) << std::hex << command;
}

// PNG stores its integers high byte first, the reverse of putWord.
std::uint32_t bigEndian(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

TEST(PngWriter, ZlibDecodesThePictureAndEveryChunkCrcHolds) {
#if !defined(KESTRINE_HAVE_ZLIB)
  GTEST_SKIP() << "zlib (zlib1g-dev) is not installed; it is the decoder this test checks against";
#else
  // Big enough for several stored blocks.
  const int w = 300, h = 250;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  // Multiplying by 7 alone would repeat every 256 bytes. The shifted term changes the sequence
  // every 512 bytes, so misplaced data is more likely to show.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  std::vector<std::uint8_t> png = encodePng(w, h, rgb);
  ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  std::size_t pos = 8;
  std::vector<std::uint8_t> idat;
  std::vector<std::string> types;
  // A chunk has 12 bytes around its data: 4 of length, 4 of type and 4 of CRC. IEND, with no data,
  // is exactly that long.
  while (pos + 12 <= png.size()) {
    std::uint32_t length = bigEndian(&png[pos]);
    std::string type(reinterpret_cast<const char*>(&png[pos + 4]), 4);
    types.push_back(type);
    // Must come before the CRC and the data are read, as both are located by the length just taken
    // from the file.
    ASSERT_LE(pos + 12 + length, png.size());
    // The CRC covers the type and the data but not the length field, hence the start at pos + 4
    // and the 4 extra bytes.
    EXPECT_EQ(bigEndian(&png[pos + 8 + length]),
              static_cast<std::uint32_t>(::crc32(0, &png[pos + 4], length + 4))) << type;
    if (type == "IHDR") {
      EXPECT_EQ(bigEndian(&png[pos + 8]), std::uint32_t(w));
      EXPECT_EQ(bigEndian(&png[pos + 12]), std::uint32_t(h));
      // The chunk's data starts at pos + 8 with 4 bytes each of width and height; then come the
      // bit depth, 8, and colour type 2, plain RGB.
      EXPECT_EQ(png[pos + 16], 8);
      EXPECT_EQ(png[pos + 17], 2);
    }
    if (type == "IDAT") idat.insert(idat.end(), &png[pos + 8], &png[pos + 8 + length]);
    pos += 12 + length;
  }
  // The walk must end exactly at the end of the file, with no stray bytes after the last chunk.
  EXPECT_EQ(pos, png.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row has a filter byte before its pixels: 901 bytes times 250 rows is 225,250. A stored
  // deflate block holds at most 65,535, so at least four are needed.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(w * 3 + 1) * h);
  // Holds the buffer's capacity on the way in and the number of bytes decoded on the way out.
  uLongf rawSize = raw.size();
  ASSERT_EQ(::uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  for (int y = 0; y < h; ++y) {
    // Filter type 0 leaves the row unchanged, which is why the bytes after it can be compared
    // directly with the source.
    EXPECT_EQ(raw[static_cast<std::size_t>(y) * (w * 3 + 1)], 0);
    ASSERT_EQ(std::memcmp(&raw[static_cast<std::size_t>(y) * (w * 3 + 1) + 1], &rgb[static_cast<std::size_t>(y) * w * 3], w * 3), 0);
  }
#endif
}

TEST(PngWriter, NoPictureFromMissingPixelsOrAnEmptySize) {
  // 11 bytes, where 2x2 needs 12. A 1x3 picture needs only 9, so surplus bytes are accepted.
  const std::vector<std::uint8_t> rgb(2 * 2 * 3 - 1, 0x80);  // one byte short of 2x2
  EXPECT_TRUE(encodePng(2, 2, rgb).empty());
  EXPECT_FALSE(encodePng(1, 3, rgb).empty());
  // The last pair has a positive product, 1, so a check on the area alone would let it through;
  // each side has to be tested.
  for (const auto& size : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, -1}})
    EXPECT_TRUE(encodePng(size.first, size.second, rgb).empty()) << size.first << "x" << size.second;
  const std::string path = ::testing::TempDir() + "kestrine-short.png";
  // A file left by an earlier run would make the last check fail for the wrong reason.
  std::remove(path.c_str());
  EXPECT_FALSE(writePng(path, 2, 2, rgb));
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);  // no file is left
}

TEST(PngWriter, PixelFormatsWidenToEightBits) {
  // Red is in the low five bits. Five bits widen by repeating their top bits at the bottom: 1
  // gives 8, 16 gives 128 + 4 = 132, 30 gives 240 + 7 = 247, and 31 reaches 255.
  const std::uint16_t vram[2] = {0x7FFF, static_cast<std::uint16_t>(1 | (16 << 5) | (30 << 10))};
  EXPECT_EQ(vramToRgb(vram, 2, 1, 2), (std::vector<std::uint8_t>{255, 255, 255, 8, 132, 247}));
  const std::uint16_t rgb565[2] = {0xF800, 0x07E0};
  EXPECT_EQ(rgb565ToRgb(rgb565, 2, 1, 4), (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0}));
  // The top byte, alpha, is dropped.
  const std::uint32_t argb[1] = {0xFF123456};
  EXPECT_EQ(argb8888ToRgb(argb, 1, 1, 4), (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
}

// A snapshot picture laid out as the plugin writes one: 54-byte header, rows bottom-up in
// blue, green, red, two trailing zero bytes.
std::vector<std::uint8_t> snapshotBmp(int w, int h, std::int32_t storedHeight) {
  std::vector<std::uint8_t> f = {'B', 'M'};
  auto put32 = [&](std::uint32_t v) { putWord(f, v); };
  auto put16 = [&](std::uint16_t v) { f.push_back(v & 0xFF); f.push_back(v >> 8); };
  // The file size: 54 bytes of header, the pixels and the 2 trailing zeros.
  put32(static_cast<std::uint32_t>(w * h * 3 + 56));
  put32(0);
  // Where the pixels start: a 14-byte file header plus the 40-byte information header that begins
  // with the next word.
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(w));
  // Kept apart from h so that a test can store a negative height while h rows are still written.
  put32(static_cast<std::uint32_t>(storedHeight));
  put16(1);
  put16(24);
  for (std::uint32_t v : {0u, 0u, 2834u, 2834u, 0u, 0u}) put32(v);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      // Column in blue and row in green make each pixel identify its own place. Rows get no
      // padding; the widths used, 4 and 8, give 12 and 24 bytes, already multiples of four.
      f.push_back(static_cast<std::uint8_t>(x));        // blue
      f.push_back(static_cast<std::uint8_t>(row));      // green: the stored row number
      f.push_back(200);                                 // red
    }
  f.push_back(0);
  f.push_back(0);
  return f;
}

TEST(BmpReader, SnapshotRowsComeOutTopToBottomAsRgb) {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(decodeBmp24(snapshotBmp(4, 3, 3), w, h, rgb, error)) << error;
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  // The first stored row is the bottom one.
  EXPECT_EQ(rgb[0], 200);
  // Green holds the stored row number, so 2 here means the last stored row came out on top.
  EXPECT_EQ(rgb[1], 2);
  EXPECT_EQ(rgb[2], 0);
  // Pixel 3 of output row 2, the bottom right one: green 0 is the first stored row and blue 3 the
  // last column.
  EXPECT_EQ(rgb[(2 * 4 + 3) * 3 + 1], 0);
  EXPECT_EQ(rgb[(2 * 4 + 3) * 3 + 2], 3);
  // A negative height stores the rows top-down.
  ASSERT_TRUE(decodeBmp24(snapshotBmp(4, 3, -3), w, h, rgb, error));
  // With the height stored as -3 the first stored row stays on top.
  EXPECT_EQ(rgb[1], 0);
}

TEST(BmpReader, DamagedFilesAreRefused) {
  int w, h;
  std::vector<std::uint8_t> rgb;
  std::string error;
  std::vector<std::uint8_t> good = snapshotBmp(8, 8, 8);
  // The file is 248 bytes; without the last 40 only 154 of its 192 pixel bytes remain.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 40);
  EXPECT_FALSE(decodeBmp24(cut, w, h, rgb, error));
  std::vector<std::uint8_t> bits = good;
  // Byte 28 is the low byte of the bits per pixel, so the file now claims 32 instead of 24.
  bits[28] = 32;
  EXPECT_FALSE(decodeBmp24(bits, w, h, rgb, error));
  std::vector<std::uint8_t> offset = good;
  // The pixel offset becomes 0x00FFFFFF, far past the end of the file.
  offset[10] = 0xFF;
  offset[11] = 0xFF;
  offset[12] = 0xFF;
  EXPECT_FALSE(decodeBmp24(offset, w, h, rgb, error));
  std::vector<std::uint8_t> huge = good;
  // The top byte of the width, which becomes 0x7F000008. Three bytes per pixel would overflow
  // 32-bit arithmetic, so the size has to be checked without wrapping.
  huge[21] = 0x7F;  // width near 2^31
  EXPECT_FALSE(decodeBmp24(huge, w, h, rgb, error));
  EXPECT_FALSE(decodeBmp24({'B', 'M'}, w, h, rgb, error));
  // No decode succeeded in this test, so an empty vector shows that the refused files left no
  // pixels behind.
  EXPECT_TRUE(rgb.empty());
}

}  // namespace
