// The read port: pixels of an image store, or the last latched word when no store runs.
#pragma once

#include <cstdint>

// GPUreadData: the next word of the store in progress, else the read latch.
uint32_t readData();

// GPUreadDataMem: up to `count` words of the store in progress into `dest`; words after
// the end of the store are left untouched. Does nothing while no store runs.
void readDataMem(uint32_t* dest, int32_t count);

// Delivers up to `count` words of the store in progress into `dest` (the pixel read first
// in bits 0-15; a word holding the store's last pixel alone has bits 16-31 clear), leaves
// the last one in `readLatch` and ends the store after its last pixel. Returns how many
// words it delivered: none, touching nothing but ending the store, when the store had
// nothing left.
uint32_t readStoreWords(uint32_t* dest, uint32_t count);

// Ends the store in progress: read mode and the store fields back to 0, status bit 27 clear.
void endImageStore();
