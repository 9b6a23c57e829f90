// The data port: command words are assembled into whole commands and dispatched; while an
// image load is in progress the words are pixels streamed into VRAM.
#pragma once

#include <cstdint>

// GPUwriteData: one data-port word.
void writeData(uint32_t word);

// GPUwriteDataMem: a block of data-port words. A null pointer or a count below 1 delivers
// no words.
void writeDataMem(const uint32_t* words, int32_t count);

// Image data for the load in progress: pixel 0 of each word in bits 0-15, pixel 1 in bits
// 16-31. Takes words until the load ends or `count` words are used, and returns how many it
// took (at least 1 for a count of 1 or more). A word that arrives with nothing left to load
// completes the load and is dropped; a pixel after the load's last one is dropped.
uint32_t loadImageWords(const uint32_t* words, uint32_t count);

// Completes the load in progress: the upload check, then the load state back to 0.
void completeImageLoad();

// What the console does on a reset or a command-buffer reset (GP1 0x00, 0x01): a load or
// store in progress ends and a half-built command is dropped.
void endTransfersAndDropCommand();

// One word for command building. With `uploadFirst`, VRAM waiting for the card is uploaded
// before a new command other than a move or an image load starts.
void buildCommandWord(uint32_t word, bool uploadFirst);

// Routes one word as the data port does: pixels while a load is in progress, command
// building otherwise (a load with nothing left returns the port to command state first).
void routeDataWord(uint32_t word, bool uploadFirst);
