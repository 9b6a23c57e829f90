// Empty bodies of the frame pacing steps until they are built.
#include "display/frame_pacing.h"

void updateFrameRate() {}
void initFrameTimer() {}
void retraceWait() {}
void retraceMeasure() {}
void frameWait() {}
void frameWait2() {}
void frameMeasure() {}
void decideSkip() {}
