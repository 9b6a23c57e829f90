// Values derived from the active settings, the cut of the value counts to the card, and the
// switch between quick configurations between frames.
#include "display/frame_pacing.h"
#include "glide/glide_binding.h"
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
    nearBlack = s.alphaBlendingMode == setting::kAlphaAdvanced ? kNearBlackAdvanced
                                                                : kNearBlackBasic;
    resetTextureCache();
    settingsDerived.appliedAlphaMode = s.alphaBlendingMode;
  }
}

void restrictItemsToCard() {
  Settings& s = activeSettings();
  // Without the 6666 palette the advanced blending mode cannot be built.
  if (!glideExtensions.palette6666) {
    const int n = findSettingsItem("Alpha Blending Mode");
    if (n > 0) {
      settingsItemTable.items[n].valueCount = 2;
      if (s.alphaBlendingMode == setting::kAlphaAdvanced) s.alphaBlendingMode = 0;
    }
  }
  // "VSA-100" needs the combine extension.
  if (!glideExtensions.combine) {
    const int n = findSettingsItem("Draw Method");
    if (n > 0) {
      settingsItemTable.items[n].valueCount = 3;
      if (s.drawMethod > setting::kDrawMultiPass) s.drawMethod = 0;
    }
  }
}
