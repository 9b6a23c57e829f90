// Frame presentation: the one routine that finishes a frame and swaps the buffers.
#pragma once

// Presents the frame drawn so far.
void presentFrame();
