// The built-in demo: a GPU command stream generated in code that exercises what the plugin
// does with VRAM and draws (display set-up, image loads of textures and a palette, fills,
// moves, a store read back, and every kind of primitive), over a few frames.
#pragma once

#include <vector>

#include "gpudump.h"

namespace host {

// `frames` retraces, each after a slightly moved scene (at least 1).
std::vector<Packet> demoStream(int frames = 3);

}  // namespace host
