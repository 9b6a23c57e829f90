// Frame pacing and frame skip: the waits that hold frames to the target rate, the frame-rate
// measurements and the decision to skip the next frame.
#pragma once

// Recomputes the target frame rate after a change of video timing or display mode.
void updateFrameRate();

// Timer set-up (performance counter or milliseconds); called from GPUinit.
void initFrameTimer();

// "New" method (and "Hybrid" on early retraces): wait for the retrace period, then measure.
void retraceWait();
void retraceMeasure();

// "Old" method: wait for the frame period at presentation, then measure.
void frameWait();
void frameWait2();
void frameMeasure();

// Decides whether the next frame is skipped (sets `skipFrame`).
void decideSkip();
