// GPU dumps recorded from a running game: with KESTRINE_GPUDUMP=FILE in the environment the
// plugin writes everything it receives to FILE as a GPUDUMP v1r1 stream (data-port words,
// control words, DMA chains as the words they deliver, slices, reads of the read port as
// counts, retraces), beginning with the state a replay needs (the control words, all of
// VRAM, the drawing environment) and a trace-begin packet. kestrine-host replays it.
//
// The file always ends on a whole packet: packets are written whole, and a write that fails
// (a full disk) cuts the file back to the last whole packet and ends the recording; the
// game carries on.
#pragma once

#include <cstdint>

// Starts recording to `path` (replacing the file). False when the file cannot be made or a
// recording already runs.
bool startGpuRecording(const char* path);
// Starts recording to the file KESTRINE_GPUDUMP names, if it is set and nothing records yet
// (GPUopen calls it). The recording then runs until GPUshutdown.
void startGpuRecordingFromEnvironment();
// Writes what is buffered and closes the file.
void stopGpuRecording();
extern bool gpuRecorderOn;
inline bool gpuRecording() { return gpuRecorderOn; }
// Writes what is buffered (GPUclose), so the file is whole while the host pauses.
void flushGpuRecording();

// What the port entries hand over while a recording runs (they ask gpuRecording() first).
void recordDataWords(const uint32_t* words, uint32_t count);  // GPUwriteData(Mem), slices in
void recordControlWord(uint32_t word);
void recordReads(uint32_t count);  // GPUreadData(Mem), slices out
void recordRetrace();
// A status read while interlaced may have turned the field bit: the field the game saw.
void recordStatusRead(uint32_t status);
// A save state replaced the GPU's state: the state packets again, so the replay follows.
void recordStateReplaced();

// The on-screen menu's entry for the recording. A player pauses the recording and resumes
// it when the frames that look wrong come: the file stays open, and a resumed recording
// writes the state packets again (no second header, no second trace begin), so a replay of
// the file gives the GPU of the moment it resumed. Both take effect at a retrace where no
// command, image load or image store is half done, so the file never holds part of one.
enum class RecordingMenuState {
  none,       // no recording was started: the menu has no entry for it
  recording,  // recording, or asked to resume at the next retrace
  paused,     // paused, or asked to pause at the next retrace
  ended,      // the recording ended (the file could not be written further, or GPUshutdown)
};
RecordingMenuState gpuRecordingMenuState();
// The menu's toggle: asks a running recording to pause and a paused one to resume; nothing
// once it ended.
void toggleGpuRecordingPause();
// GPUupdateLace calls it before recording the retrace: carries out what was asked.
void applyGpuRecordingRequest();
