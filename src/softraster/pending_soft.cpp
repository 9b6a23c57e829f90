// Empty bodies of the software rasterizer's entry points until it is built.
#include "softraster/softraster.h"

void softTile(int32_t, int32_t, int32_t, int32_t, uint16_t) {}
void softSprite(const uint32_t*, int32_t, int32_t) {}
void softSpriteMirrored(const uint32_t*, int32_t, int32_t) {}
void softSpriteWindow(const uint32_t*, int32_t, int32_t) {}
