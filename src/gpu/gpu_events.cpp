/*
 * Defines the two hook records; constant initialisation keeps load-time wiring from being
 * overwritten.
 */
#include "gpu/gpu_events.h"

GpuEvents gpuEvents;
GpuTap gpuTap;
