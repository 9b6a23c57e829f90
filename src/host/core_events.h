// The plugin's answers to the GPU core's notifications (gpu/gpu_events.h).
#pragma once

// Fills `gpuEvents` with the plugin's functions. Runs at library load; the test fixtures
// run it again when they put every record back to its load state.
void wireGpuEvents();
