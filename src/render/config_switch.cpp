// The switch between quick configurations that the frame presentation carries out between
// frames when a hotkey asked for one.
#include "render/config_switch.h"

#include "render/context_state.h"
#include "render/render_context.h"
#include "settings/settings.h"

namespace {

// The fields the render context is opened with: a change of any of them needs a new
// context.
bool sameScreenSetup(const Settings& a, const Settings& b) {
  return a.card3dfx == b.card3dfx && a.resolution == b.resolution &&
         a.refreshRate == b.refreshRate && a.maskBitEmulation == b.maskBitEmulation &&
         a.enableDynamicCaching == b.enableDynamicCaching;
}

}  // namespace

void switchConfiguration(int32_t index) {
  if (index < 0 || index >= kQuickConfigCount) return;
  const Settings& next = settingsRecords.configs[index];

  if (sameScreenSetup(activeSettings(), next)) {
    selectConfiguration(index);
  } else if (!contextIsOpen()) {
    // No context to reopen now (deferred, or the focus handling holds it released): the
    // next open, on demand or at the focus regain, uses the new record.
    selectConfiguration(index);
    selectBoard();
  } else {
    closeContext();
    selectConfiguration(index);
    selectBoard();
    reopenContext();  // a failure carries on without the card, as a failed open on demand does
  }
}
