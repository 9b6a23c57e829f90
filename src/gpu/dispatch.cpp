/*
 * Expands one list of code ranges at compile time into three 256-entry tables indexed by a
 * command's top byte: word counts, normal handlers and frame-skip handlers. The ports use the
 * count to gather or step over a command, then dispatchCommand picks a handler table by
 * gpu.skipFrame. Both handler tables stay constant, while the counts are copied into a mutable
 * object that can change at run time.
 */
#include "gpu/dispatch.h"

#include "gpu/gpu_state.h"

namespace {

struct CommandRange {
  uint8_t first;
  uint8_t last;
  // The data port dispatches as soon as this many words are there, so a handler can count on no
  // more than that.
  uint8_t words;
  CommandHandler handler;
};

// The command set: code ranges, word counts including the command word, handlers.
constexpr CommandRange kCommands[] = {
    {0x02, 0x02, 3, primBlkFill},
    {0x20, 0x23, 4, primPolyF3},
    {0x24, 0x27, 7, primPolyFT3},
    {0x28, 0x2B, 5, primPolyF4},
    {0x2C, 0x2F, 9, primPolyFT4},
    {0x30, 0x33, 6, primPolyG3},
    {0x34, 0x37, 9, primPolyGT3},
    {0x38, 0x3B, 8, primPolyG4},
    {0x3C, 0x3F, 12, primPolyGT4},
    {0x40, 0x43, 3, primLineF2},
    {0x48, 0x4B, 5, primLineF3},
    {0x4C, 0x4F, 6, primLineF4},
    {0x50, 0x53, 4, primLineG2},
    {0x58, 0x5B, 7, primLineG3},
    {0x5C, 0x5F, 9, primLineG4},
    {0x60, 0x63, 3, primTileS},
    {0x64, 0x67, 4, primSprtS},
    {0x68, 0x6B, 2, primTile1},
    {0x70, 0x73, 2, primTile8},
    {0x74, 0x77, 3, primSprt8},
    {0x78, 0x7B, 2, primTile16},
    {0x7C, 0x7F, 3, primSprt16},
    {0x80, 0x80, 4, primMoveImage},
    {0xA0, 0xA0, 3, primLoadImage},
    {0xC0, 0xC0, 3, primStoreImage},
    {0xE1, 0xE1, 1, cmdTexturePage},
    {0xE2, 0xE2, 1, cmdTextureWindow},
    {0xE3, 0xE3, 1, cmdDrawAreaStart},
    {0xE4, 0xE4, 1, cmdDrawAreaEnd},
    {0xE5, 0xE5, 1, cmdDrawOffset},
    {0xE6, 0xE6, 1, cmdSTP},
};

// Codes that still act while a frame is skipped: fills, image transfers and the drawing
// environment.
constexpr uint8_t kActWhileSkipping[] = {0x02, 0x80, 0xA0, 0xC0, 0xE1,
                                         0xE2, 0xE3, 0xE4, 0xE5, 0xE6};

consteval std::array<uint8_t, 256> buildSizes() {
  std::array<uint8_t, 256> sizes{};
  // Codes outside every range keep size 0, which makes the ports pass over the word. The int
  // counter lets a range end at 0xFF, where a uint8_t would wrap and loop forever.
  for (const CommandRange& r : kCommands)
    for (int code = r.first; code <= r.last; ++code) sizes[code] = r.words;
  return sizes;
}

consteval std::array<CommandHandler, 256> buildDrawHandlers() {
  std::array<CommandHandler, 256> table{};
  // Filling with primNI first leaves no null entry, as dispatchCommand calls without checking.
  for (auto& h : table) h = primNI;
  for (const CommandRange& r : kCommands)
    for (int code = r.first; code <= r.last; ++code) table[code] = r.handler;
  return table;
}

consteval std::array<CommandHandler, 256> buildSkipHandlers() {
  const std::array<CommandHandler, 256> draw = buildDrawHandlers();
  std::array<CommandHandler, 256> table{};
  for (auto& h : table) h = primNI;
  // A code listed here but absent from kCommands would just get primNI.
  for (uint8_t code : kActWhileSkipping) table[code] = draw[code];
  return table;
}

constexpr std::array<uint8_t, 256> kSizes = buildSizes();
constexpr std::array<CommandHandler, 256> kDraw = buildDrawHandlers();
constexpr std::array<CommandHandler, 256> kSkip = buildSkipHandlers();

static_assert(kSizes[0x00] == 0 && kSizes[0x01] == 0 && kSizes[0x03] == 0);
static_assert(kSizes[0x02] == 3);
static_assert(kSizes[0x2C] == 9);
static_assert(kSizes[0x3C] == 12 && kSizes[0x3F] == 12);
static_assert(kSizes[0x44] == 0 && kSizes[0x48] == 5 && kSizes[0x5F] == 9);
static_assert(kSizes[0x6C] == 0 && kSizes[0x68] == 2 && kSizes[0x7F] == 3);
static_assert(kSizes[0x80] == 4 && kSizes[0x81] == 0);
static_assert(kSizes[0xA0] == 3 && kSizes[0xC0] == 3);
static_assert(kSizes[0xE0] == 0 && kSizes[0xE1] == 1 && kSizes[0xE6] == 1 && kSizes[0xE7] == 0);
static_assert(kSizes[0xFF] == 0);
static_assert(kDraw[0x2C] == primPolyFT4 && kDraw[0x00] == primNI && kDraw[0xE6] == cmdSTP);
// A skipped 0x2C still has size 9, so its words are consumed and the next command is read from the
// right place.
static_assert(kSkip[0x2C] == primNI && kSkip[0xA0] == primLoadImage && kSkip[0xE3] == cmdDrawAreaStart);

}  // namespace

const std::array<CommandHandler, 256> drawHandlers = kDraw;
const std::array<CommandHandler, 256> skipHandlers = kSkip;

// Starts from the compile-time counts; later writes to the table leave kSizes unchanged.
CommandSizeTable::CommandSizeTable() : size(kSizes) {}

CommandSizeTable commandSizeTable;

// Codes with no command: nothing happens.
void primNI(const uint32_t*) {}

