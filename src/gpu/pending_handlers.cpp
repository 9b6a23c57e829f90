// Empty bodies of the command handlers whose work is not built yet. Each is removed from
// here when its real body is written in its own subsystem.
#include "gpu/handlers.h"

void primPolyF3(const uint32_t*) {}
void primPolyFT3(const uint32_t*) {}
void primPolyF4(const uint32_t*) {}
void primPolyFT4(const uint32_t*) {}
void primPolyG3(const uint32_t*) {}
void primPolyGT3(const uint32_t*) {}
void primPolyG4(const uint32_t*) {}
void primPolyGT4(const uint32_t*) {}
void primLineF2(const uint32_t*) {}
void primLineF3(const uint32_t*) {}
void primLineF4(const uint32_t*) {}
void primLineG2(const uint32_t*) {}
void primLineG3(const uint32_t*) {}
void primLineG4(const uint32_t*) {}
void primTileS(const uint32_t*) {}
void primSprtS(const uint32_t*) {}
void primTile1(const uint32_t*) {}
void primTile8(const uint32_t*) {}
void primSprt8(const uint32_t*) {}
void primTile16(const uint32_t*) {}
void primSprt16(const uint32_t*) {}
