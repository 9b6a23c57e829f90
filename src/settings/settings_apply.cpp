// The cut of the value counts to the card.
#include "glide/glide_binding.h"
#include "settings/settings.h"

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
