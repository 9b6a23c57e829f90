// PNG files without a compression library: the image data goes into stored (uncompressed)
// deflate blocks inside a zlib stream, with the CRC-32 and Adler-32 sums PNG asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// An 8-bit RGB image, rows top to bottom, 3 bytes a pixel. Empty (and writePng false) when
// a side is not positive or `rgb` holds fewer than width x height pixels.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// VRAM pixels (red in bits 0-4, green 5-9, blue 10-14) to 24-bit RGB, each channel widened by
// repeating its top bits.
std::vector<std::uint8_t> vramToRgb(const std::uint16_t* pixels, int width, int height, int stride);
// RGB565 (red in bits 11-15) and 0xAARRGGBB frame buffers to 24-bit RGB.
std::vector<std::uint8_t> rgb565ToRgb(const void* pixels, int width, int height, int strideBytes);
std::vector<std::uint8_t> argb8888ToRgb(const void* pixels, int width, int height, int strideBytes);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

}  // namespace host
