// Empty bodies of the software rasterizer's entry points until it is built.
#include "softraster/softraster.h"

SoftTexColour softTexColour;

void resetSpanTable() {}
void softPolyF3(uint32_t) {}
void softPolyF4(uint32_t) {}
void softPolyG3(uint32_t, uint32_t, uint32_t) {}
void softPolyG4(uint32_t, uint32_t, uint32_t, uint32_t) {}
void softPolyFT3(const uint32_t*) {}
void softPolyFT4(const uint32_t*) {}
void softPolyGT3(const uint32_t*) {}
void softPolyGT4(const uint32_t*) {}
void softTile(int32_t, int32_t, int32_t, int32_t, uint16_t) {}
void softSprite(const uint32_t*, int32_t, int32_t) {}
void softSpriteMirrored(const uint32_t*, int32_t, int32_t) {}
void softSpriteWindow(const uint32_t*, int32_t, int32_t) {}
