// Command dispatch: the size of every command by its code and the two handler tables, the
// normal one and the one used while a frame is skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpu/gpu_state.h"
#include "gpu/handlers.h"

// Words of each command including the command word, by code; 0: the word is ignored.
// Mutable: the three-vertex polyline handler rewrites the entries of its codes.
struct CommandSizeTable {
  std::array<uint8_t, 256> size;

  CommandSizeTable();
  uint8_t& operator[](size_t code) { return size[code]; }
  const uint8_t& operator[](size_t code) const { return size[code]; }
};
extern CommandSizeTable commandSizeTable;

extern const std::array<CommandHandler, 256> drawHandlers;
extern const std::array<CommandHandler, 256> skipHandlers;

// Runs the handler of `code` from the skip table while a frame is skipped, else from the
// draw table.
inline void dispatchCommand(uint8_t code, const uint32_t* words) {
  (gpu.skipFrame ? skipHandlers : drawHandlers)[code](words);
}
