// The host's side of the plugin: the calling convention of every entry a host calls, the
// identification values, the host interface record through which a host may take the
// entry points as a table (and read the status word in place), and the identification
// record filled by psepIdentify.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function a host calls (exports and the entries placed in the records) uses stdcall
// on Windows, so that the entries with arguments remove them from the stack themselves.
#if defined(_WIN32)
#define KESTRINE_CALL __stdcall
#else
#define KESTRINE_CALL
#endif

// Identification values.
inline constexpr const char* kLibName = "Zarvo's 3dfx/Glide\xB3 GPU";  // PSEgetLibName
inline constexpr const char* kIdentName = "3dfx/Glide\xB3 GPU";         // psepIdentify
inline constexpr const char* kIdentAuthor = "Zarvo";
inline constexpr uint32_t kLibTypeGpu = 2;
inline constexpr uint32_t kLibVersion = 0x0001011F;  // version 1, revision 1, build 31

// One word of the host interface record. On the 32-bit build that hosts load, a word is
// 32 bits and the record's byte layout is fixed (pinned below). On a 64-bit build the words
// are pointer-sized, so that pointers and entries fit, and the status word is the low 32
// bits of word 8 (its first four bytes, the build being little-endian).
using HostWord = uintptr_t;
inline constexpr int kHostRecordWords = 25;

// Word numbers of the host interface record.
namespace hostword {
inline constexpr int kRamImage = 0;          // host: pointer to the 2 MiB RAM image (DMA base)
inline constexpr int kWindow = 2;            // host: window handle, given to GPUopen by word 14
inline constexpr int kWord3 = 3;             // host: remembered, no other use
inline constexpr int kZeroEntry = 7;         // plugin: entry () returning 0
inline constexpr int kStatus = 8;            // shared: the status word
inline constexpr int kModeNotify = 10;       // host: entry () after a display-mode change, 0 = none
inline constexpr int kInit = 12;             // plugin: GPUinit
inline constexpr int kShutdown = 13;         // plugin: GPUshutdown
inline constexpr int kOpen = 14;             // plugin: GPUopen with the remembered window
inline constexpr int kClose = 15;            // plugin: GPUclose
inline constexpr int kRestart = 16;          // plugin: GPUshutdown, GPUinit only if that failed
inline constexpr int kSliceIn = 17;          // plugin: (word index, count) GPUdmaSliceIn
inline constexpr int kSliceOut = 18;         // plugin: (word index, count) GPUdmaSliceOut
inline constexpr int kChain = 19;            // plugin: (address) GPUdmaChain
inline constexpr int kWriteData = 20;        // plugin: GPUwriteData
inline constexpr int kReadData = 21;         // plugin: GPUreadData
inline constexpr int kWriteStatus = 22;      // plugin: GPUwriteStatus
inline constexpr int kUpdateLace = 23;       // plugin: (ignored) GPUupdateLace
}  // namespace hostword

// The identification record psepIdentify fills (little-endian).
struct PluginIdentification {
  const char* name;    // "3dfx/Glide³ GPU"
  const char* author;  // "Zarvo"
  uint8_t type;        // 2: GPU
  uint8_t version;     // 2
  uint8_t revision;    // 31
  uint8_t unused;
  int32_t (*about)();                      // shows the About dialog, returns 1
  int32_t (KESTRINE_CALL* configure)(uint32_t);  // returns what GPUconfigure returns
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostWord) == 4);
static_assert(sizeof(HostWord[kHostRecordWords]) == 100);
static_assert(hostword::kStatus * sizeof(HostWord) == 32, "the status word is at byte 32");
static_assert(offsetof(PluginIdentification, name) == 0);
static_assert(offsetof(PluginIdentification, author) == 4);
static_assert(offsetof(PluginIdentification, type) == 8);
static_assert(offsetof(PluginIdentification, version) == 9);
static_assert(offsetof(PluginIdentification, revision) == 10);
static_assert(offsetof(PluginIdentification, about) == 12);
static_assert(offsetof(PluginIdentification, configure) == 16);
static_assert(sizeof(PluginIdentification) == 20);
#endif

// Which host interface record is current and what the plugin remembered from it.
struct HostInterfaceState {
  HostWord privateRecord[kHostRecordWords] = {};  // in use until psepInitialize
  HostWord* current = nullptr;                    // the host's record; null: the private one
  HostWord window = 0;                            // from word 2 or psepIdentify
  HostWord word3 = 0;                             // from word 3
};
extern HostInterfaceState hostInterface;

// The record in use: the host's after psepInitialize, else the private one.
HostWord* currentHostRecord();

// Clears the private record (GPUinit) and keeps the status word's home in the current one.
void clearPrivateHostRecord();

// Points the GPU's status word at word 8 of the current record.
void attachStatusWord();

// psepIdentify: remembers the window and fills `record`; 0. A null record is left alone.
int32_t identifyPlugin(HostWord window, PluginIdentification* record);

// psepInitialize: makes `record` current, remembers words 2 and 3 and writes the plugin's
// entries into words 7 and 12 to 23; 0. A null record changes nothing.
int32_t initializeHostRecord(HostWord* record);

// Calls the host's display-mode notification entry (word 10) when there is one.
void notifyDisplayModeChange();
