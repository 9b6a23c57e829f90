// The values derived from the active settings. They reach into the frame pacing and the
// texture cache, so they are derived here, above both, and not in settings/.
#include "host/settings_apply.h"

#include "display/frame_pacing.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

void applySettings() {
  updateFrameRate();

  const Settings& s = activeSettings();
  settingsDerived.dmaChainLimit =
      s.dmaChainFix == setting::kDmaFixShort ? kDmaChainLimitShort : kDmaChainLimitLong;

  // The palette's stand-in for opaque black depends on the blending mode, and every palette
  // converted with the old one is stale.
  if (s.alphaBlendingMode != settingsDerived.appliedAlphaMode) {
    selectNearBlack();
    resetTextureCache();
    settingsDerived.appliedAlphaMode = s.alphaBlendingMode;
  }
}
