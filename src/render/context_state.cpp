#include "render/context_state.h"

#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

ContextMachine contextMachine;

namespace {

// Opens the context in the window GPUopen gave, at the active settings' screen mode. A failed open
// has shut Glide down: the ports carry on without the card (stub binding) and do not try
// again until GPUopen, instead of retrying the open on every word.
bool openInHostWindow() {
  const Settings& s = activeSettings();
  if (openContext(contextMachine.window, s.resolution, s.refreshRate)) {
    contextMachine.state = ContextState::open;
    return true;
  }
  bindStubFunctions();
  contextMachine.state = ContextState::failed;
  return false;
}

// The real functions in force again if a failed open or a lost focus left the stubs.
void bindRealIfStubbed() {
  if (glideStubsBound()) bindRealFunctions();
}

}  // namespace

void openContextOnDemand() {
  if (contextMachine.state != ContextState::deferred) return;
  // Deferred only by a GPUopen that found Glide, and forgotten by GPUshutdown: the library
  // is there. The check keeps an unloaded library out of reach all the same.
  if (!glideLibraryLoaded()) return;
  if (openInHostWindow()) resetTextureCache();
}

bool openContextForHost(platform::WindowHandle window) {
  contextMachine.window = window;
  bindRealIfStubbed();
  return openInHostWindow();
}

bool deferContext() {
  if (!closeContext()) return false;
  contextMachine.state = ContextState::deferred;
  return true;
}

bool closeContextForHost() {
  ContextMachine& m = contextMachine;
  const bool held = contextHeldOpen();
  if (m.state == ContextState::released) {
    // No more focus messages: a context the focus handling released is closed below.
    bindRealIfStubbed();
    m.state = m.resume == ContextState::open ? ContextState::open : ContextState::closed;
  }
  if (held && !closeContext()) return false;
  if (m.state != ContextState::failed) m.state = ContextState::closed;
  return true;
}

void forgetContext() {
  contextMachine = ContextMachine{};
  bindRealIfStubbed();
}

void focusChanged(bool gained) {
  ContextMachine& m = contextMachine;
  if (!gained) {
    if (m.state == ContextState::released) return;
    m.resume = m.state;
    if (m.state == ContextState::open) closeContext();
    bindStubFunctions();
    m.state = ContextState::released;
    return;
  }
  if (m.state != ContextState::released) return;
  m.state = m.resume;
  m.resume = ContextState::closed;
  // After a failed open the ports stay away from the card until GPUopen opens it again.
  if (m.state == ContextState::failed) return;
  bindRealFunctions();
  if (m.state == ContextState::open) openInHostWindow();
}

void reopenContext() { openInHostWindow(); }
