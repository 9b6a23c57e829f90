// The data port: command words are assembled into whole commands and dispatched; while an
// image load is in progress the words are pixels streamed into VRAM.
#pragma once

#include <cstdint>

// GPUwriteData: one data-port word.
void writeData(uint32_t word);

// GPUwriteDataMem: a block of data-port words. A null pointer or a count below 1 delivers
// no words.
void writeDataMem(const uint32_t* words, int32_t count);

// One word of image data (pixel 0 in bits 0-15, pixel 1 in bits 16-31) for the load in
// progress. A word that arrives with nothing left to load completes the load and is dropped.
void loadImageWord(uint32_t word);

// The end of a row of the load in progress: the next pixel goes to column x of the next
// VRAM row. Completes the load when no rows are left.
void endLoadRow();

// Completes the load in progress: the upload check, then the load state back to 0.
void completeImageLoad();

// One word for command building. With `uploadFirst`, VRAM waiting for the card is uploaded
// before a new command other than a move or an image load starts.
void buildCommandWord(uint32_t word, bool uploadFirst);

// Routes one word as the data port does: pixels while a load is in progress, command
// building otherwise (a load with nothing left returns the port to command state first).
void routeDataWord(uint32_t word, bool uploadFirst);
