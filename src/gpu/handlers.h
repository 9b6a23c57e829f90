// Every command handler of the data-port dispatch tables. A handler receives a pointer to
// the whole command (word 0 is the command word); the words are valid for the call only.
#pragma once

#include <cstdint>

using CommandHandler = void (*)(const uint32_t* words);

// No command: the word (or words) are consumed and nothing happens.
void primNI(const uint32_t* words);

// Image transfers and fill.
void primBlkFill(const uint32_t* words);     // 0x02
void primMoveImage(const uint32_t* words);   // 0x80
void primLoadImage(const uint32_t* words);   // 0xA0
void primStoreImage(const uint32_t* words);  // 0xC0

// Polygons.
void primPolyF3(const uint32_t* words);   // 0x20-0x23
void primPolyFT3(const uint32_t* words);  // 0x24-0x27
void primPolyF4(const uint32_t* words);   // 0x28-0x2B
void primPolyFT4(const uint32_t* words);  // 0x2C-0x2F
void primPolyG3(const uint32_t* words);   // 0x30-0x33
void primPolyGT3(const uint32_t* words);  // 0x34-0x37
void primPolyG4(const uint32_t* words);   // 0x38-0x3B
void primPolyGT4(const uint32_t* words);  // 0x3C-0x3F

// Lines.
void primLineF2(const uint32_t* words);  // 0x40-0x43
void primLineF3(const uint32_t* words);  // 0x48-0x4B
void primLineF4(const uint32_t* words);  // 0x4C-0x4F
void primLineG2(const uint32_t* words);  // 0x50-0x53
void primLineG3(const uint32_t* words);  // 0x58-0x5B
void primLineG4(const uint32_t* words);  // 0x5C-0x5F

// Tiles and sprites.
void primTileS(const uint32_t* words);   // 0x60-0x63
void primSprtS(const uint32_t* words);   // 0x64-0x67
void primTile1(const uint32_t* words);   // 0x68-0x6B
void primTile8(const uint32_t* words);   // 0x70-0x73
void primSprt8(const uint32_t* words);   // 0x74-0x77
void primTile16(const uint32_t* words);  // 0x78-0x7B
// `count` fixed tiles (0x68-0x6B, 0x70-0x73, 0x78-0x7B) one after another, two words each,
// drawn as their handlers draw each.
void primFixedTileRun(const uint32_t* words, uint32_t count);
void primSprt16(const uint32_t* words);  // 0x7C-0x7F

// Drawing environment.
void cmdTexturePage(const uint32_t* words);    // 0xE1
void cmdTextureWindow(const uint32_t* words);  // 0xE2
void cmdDrawAreaStart(const uint32_t* words);  // 0xE3
void cmdDrawAreaEnd(const uint32_t* words);    // 0xE4
void cmdDrawOffset(const uint32_t* words);     // 0xE5
void cmdSTP(const uint32_t* words);            // 0xE6
