// What the GPU holds, written as pictures: VRAM from a freeze record (PNG and raw pixels),
// softglide's front buffer, and the plugin's BMP snapshots converted to PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "options.h"

namespace host {

// vram.png and vram.raw in the --out folder, from a saved freeze record.
bool writeVram(const Options& o, const std::vector<std::uint8_t>& record);
// screen.png in the --out folder: softglide's front buffer, when softglide is the Glide in
// use and has a context open (otherwise a line says why there is none).
void writeScreen(const Options& o);

// Which of the snapshot pictures SNAP/PSGLD001.bmp ... PSGLD999.bmp exist below the
// current folder (indexed by number).
std::vector<bool> existingSnapshots();
// Each snapshot that is new since `before` also goes into the out folder as PNG.
void convertNewSnapshots(const Options& o, const std::vector<bool>& before);

}  // namespace host
