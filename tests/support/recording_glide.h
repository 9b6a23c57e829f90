// A recording Glide table for unit tests. install() binds every slot of the plugin's table
// `glide` (as a library would be bound) to functions that append the call, its arguments
// and a text form such as "grVertexLayout(1, 0, 1)" to a log, and return settable values.
// The extension entries are handed out by grGetProcAddress and record the same way.
//
//   RecordingGlide rec;
//   rec.install();
//   rec.setString(GR_EXTENSION, " PALETTE6666 COMBINE ");
//   ... code under test ...
//   EXPECT_EQ(rec.texts("grCullMode"), (std::vector<std::string>{"grCullMode(0)"}));
//
// Only one recorder is installed at a time; its destructor makes every slot inert again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "glide/glide3.h"
#include "glide/glide_test_seam.h"

// One argument as recorded.
struct GlideArg {
  enum Kind { kInteger, kFloat, kPointer, kString } kind = kInteger;
  int64_t integer = 0;      // integers (signed or unsigned as declared); pointer value
  double real = 0;          // floats
  const void* pointer = nullptr;
  std::string text;         // string arguments (grGetProcAddress)
};

struct GlideCall {
  std::string name;              // "grDrawVertexArray"
  std::vector<GlideArg> args;
  std::string text;              // "grDrawVertexArray(3, 4, <ptr>)"
  // grDrawVertexArray: the bytes of each vertex pointed to; grDrawLine: the two vertices.
  std::vector<std::vector<uint8_t>> vertices;

  int64_t arg(size_t i) const { return i < args.size() ? args[i].integer : 0; }
  // Vertex i read as a value of type V (a CardVertex, say).
  template <class V>
  V vertexAs(size_t i) const {
    V v{};
    if (i < vertices.size()) std::memcpy(&v, vertices[i].data(), std::min(sizeof v, vertices[i].size()));
    return v;
  }
};

class RecordingGlide {
 public:
  RecordingGlide();
  ~RecordingGlide();
  RecordingGlide(const RecordingGlide&) = delete;
  RecordingGlide& operator=(const RecordingGlide&) = delete;

  // Binds every core slot to the recorder (the real table of the binding, so stub mode
  // and extension detection act on it as on a library).
  void install();
  // Makes this the recorder the entries log to, binding nothing: for tests that bind
  // through the plugin's own loader (a GlideProvider over lookup()).
  void activate();
  // The lookup install() uses, for tests that bind or load through the plugin's own paths.
  static void* lookup(const char* name, void* context);

  void clear() { calls_.clear(); }
  const std::vector<GlideCall>& calls() const { return calls_; }
  // Text forms of every call, or of the calls of one function.
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(const char* name) const;
  std::vector<GlideCall> callsNamed(const char* name) const;
  size_t count(const char* name) const;
  // The names of the calls in order.
  std::vector<std::string> names() const;

  // Values returned. Functions not set return their default: grSstWinOpen and
  // grSstWinOpenExt 1 (a context), grSstWinClose, grSelectContext, grLfbWriteRegion,
  // grLfbReadRegion, grLfbLock, grLfbUnlock, grReset and
  // grTexDownloadMipMapLevelPartial 1, grTexMaxAddress 0x3FFFF0, grTexCalcMemRequired 16,
  // everything else 0.
  void setReturn(const char* name, uint64_t value) { returns_[name] = value; }
  uint64_t returnFor(const char* name) const;
  // grGet(pname, plength, params): writes `values` and returns their byte count when
  // plength equals it; returns 0 for a pname not set or a wrong plength. Default:
  // GR_NUM_BOARDS = 1.
  void setGet(FxU32 pname, std::vector<FxI32> values) { gets_[pname] = std::move(values); }
  void clearGet(FxU32 pname) { gets_.erase(pname); }
  // grGetString(pname): the text set, or nullptr (the default for every code but
  // GR_EXTENSION " ", GR_HARDWARE "Voodoo3 (tm)", GR_VERSION "3.10.00.0658",
  // GR_RENDERER "Glide", GR_VENDOR "3dfx Interactive").
  void setString(FxU32 pname, const char* text);
  // grGetProcAddress(name): the recording entry of an extension function unless made
  // unavailable here (all are available by default); nullptr for other names.
  void setProcAvailable(const char* name, bool available) { unavailable_[name] = !available; }

  // Bytes copied from each vertex pointer of grDrawVertexArray and grDrawLine.
  size_t vertexBytes = 36;
  // Called after each call is logged (for checks at the moment of the call).
  std::function<void(const GlideCall&)> onCall;

  // Internal: the recorder functions log through the installed instance.
  static RecordingGlide* active();
  void log(GlideCall&& call);
  FxU32 get(FxU32 pname, FxU32 plength, FxI32* params);
  const char* string(FxU32 pname);
  GrProc procAddress(const char* name);

 private:
  std::vector<GlideCall> calls_;
  std::map<std::string, uint64_t> returns_;
  std::map<FxU32, std::vector<FxI32>> gets_;
  std::map<FxU32, std::string> strings_;
  std::map<std::string, bool> unavailable_;
};
