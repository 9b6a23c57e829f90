// Reading the plugin's snapshot pictures: uncompressed 24-bit BMP files (rows bottom-up, or
// top-down with a negative height, each padded to 4 bytes), into 8-bit RGB rows top to
// bottom. Anything else, or a file too short for what its header says, is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

bool decodeBmp24(const std::vector<std::uint8_t>& file, int& width, int& height,
                 std::vector<std::uint8_t>& rgb, std::string& error);

}  // namespace host
