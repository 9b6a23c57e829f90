// The plugin's answers to the notifications of the layers below it: the GPU core's
// (gpu/gpu_events.h) and the render context's (render/render_context.h).
#pragma once

// Fills `gpuEvents` and `contextEvents` with the plugin's functions. Runs at library load;
// the test fixtures run it again when they put every record back to its load state.
void wireNotifications();
