// Frame presentation and the frame rate the limiter aims at.
#pragma once

// Presents the frame drawn so far.
void presentFrame();

// Recomputes the target frame rate after a change of video timing or display mode.
void updateFrameRate();
