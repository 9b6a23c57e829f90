// The read port: pixels of an image store, or the last latched word when no store runs.
#pragma once

#include <cstdint>

// GPUreadData: the next word of the store in progress, else the read latch.
uint32_t readData();

// GPUreadDataMem: up to `count` words of the store in progress into `dest`; words after
// the end of the store are left untouched. Does nothing while no store runs.
void readDataMem(uint32_t* dest, int32_t count);

// Delivers the next word of the store in progress into `readLatch` (pixel read first in
// bits 0-15) and ends the store after its last pixel. Pixels outside VRAM read as 0.
// Returns false, touching nothing, when the store had nothing left (it is then ended).
bool readStoreWord();

// Ends the store in progress: read mode and the store fields back to 0, status bit 27 clear.
void endImageStore();
