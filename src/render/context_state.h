// The render context's life as one state machine: which state it is in, and every
// transition the lifecycle, the ports, the focus handling and the quick-configuration switch
// make. Nothing else combines flags to decide whether the context is open; the Glide work of
// opening and closing is `openContext` and `closeContext` (render/render_context.h).
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum class ContextState : uint8_t {
  closed,    // no context: before GPUopen and after GPUclose; the ports work on VRAM alone
  open,      // a Glide context is open in the host window
  deferred,  // GPUopen closed it again at once (Banshee); the first port access opens it
  released,  // the host window has no focus: an open context was closed, the stubs are bound
  failed,    // an open failed: Glide shut itself down, the stubs are bound until GPUopen
};

struct ContextMachine {
  ContextState state = ContextState::closed;
  // While `released`: the state the focus regain returns to (`open` reopens the context).
  ContextState resume = ContextState::closed;
  // The host window the context is opened in, and reopened in by the focus regain, the
  // first port access of a deferred context and the quick-configuration switch.
  platform::WindowHandle window = nullptr;
};
extern ContextMachine contextMachine;

inline ContextState contextState() { return contextMachine.state; }

// A Glide context is open in the host window and the card is drawn to.
inline bool contextIsOpen() { return contextMachine.state == ContextState::open; }

// The context waits for the first port access (Banshee); a retrace does nothing meanwhile,
// also while the focus is away.
inline bool contextDeferred() {
  const ContextMachine& m = contextMachine;
  return m.state == ContextState::deferred ||
         (m.state == ContextState::released && m.resume == ContextState::deferred);
}

// The context is open, or the focus handling closed it and will reopen it: GPUclose and
// GPUshutdown have a context to close.
inline bool contextHeldOpen() {
  const ContextMachine& m = contextMachine;
  return m.state == ContextState::open ||
         (m.state == ContextState::released && m.resume == ContextState::open);
}

// The first step of the ports that open on demand: a deferred context is opened (and the
// texture cache forgotten). Nothing happens in any other state: before GPUopen and after
// GPUclose the ports work on VRAM and the GPU state alone.
void openContextOnDemand();

// GPUopen's step: the real functions in force again and the context opened in `window`
// (remembered for the reopens) with the active settings. False when the open failed (the
// context is then `failed`).
bool openContextForHost(platform::WindowHandle window);

// GPUopen on a Banshee with "Banshee Code": closes the context again and defers it. False
// when Glide refused the close (the context stays open).
bool deferContext();

// GPUclose's step: ends a focus release (the real functions again) and closes the context.
// False when Glide refused the close (the context stays open). A failed context stays
// failed until the next GPUopen.
bool closeContextForHost();

// GPUshutdown's last step: no context, no release, no failure, the real functions bound.
void forgetContext();

// The host window gained or lost the keyboard focus.
void focusChanged(bool gained);

// The quick-configuration switch, with the context open and closed by it a moment ago:
// opens it again with the (new) active settings; a failure leaves it `failed`.
void reopenContext();
