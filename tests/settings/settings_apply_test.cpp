// Values derived from the active settings, and the cut of the value counts to the card.
#include <gtest/gtest.h>

#include "glide/glide_binding.h"
#include "host/settings_apply.h"
#include "settings/settings.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"

namespace {

class SettingsApply : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    glideExtensions = GlideExtensions{};
  }
  void TearDown() override {
    resetAllState();
    glideExtensions = GlideExtensions{};
  }
};

TEST_F(SettingsApply, DmaChainLimitFollowsTheFix) {
  struct {
    uint8_t fix;
    uint32_t limit;
  } cases[] = {{setting::kDmaFixDisabled, 2000000}, {setting::kDmaFixShort, 20000},
               {setting::kDmaFixLong, 2000000}};
  for (auto& c : cases) {
    activeSettings().dmaChainFix = c.fix;
    applySettings();
    EXPECT_EQ(settingsDerived.dmaChainLimit, c.limit) << int(c.fix);
  }
  // Only the active record counts.
  selectConfiguration(1);
  settingsRecords.configs[0].dmaChainFix = setting::kDmaFixShort;
  settingsRecords.configs[1].dmaChainFix = setting::kDmaFixLong;
  applySettings();
  EXPECT_EQ(settingsDerived.dmaChainLimit, 2000000u);
}

TEST_F(SettingsApply, AlphaModeChangeSetsNearBlackAndFlushesTheCache) {
  glideExtensions.palette6666 = true;  // a card that keeps "Advanced" after the cut
  struct {
    uint8_t mode;
    bool flushed;
    uint32_t nearBlack;
  } steps[] = {
      {setting::kAlphaAdvanced, true, 0xFF040404},  // the first call always applies
      {setting::kAlphaAdvanced, false, 0xFF040404},
      {setting::kAlphaBasic, true, 0xFF010101},
      {setting::kAlphaDisabled, true, 0xFF010101},
      {setting::kAlphaDisabled, false, 0xFF010101},
      {setting::kAlphaAdvanced, true, 0xFF040404},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    activeSettings().alphaBlendingMode = steps[i].mode;
    texCache.currentSource = 5;  // something selected, forgotten by a flush
    nearBlack = 0x12345678;
    applySettings();
    EXPECT_EQ(texCache.currentSource, steps[i].flushed ? -1 : 5);
    EXPECT_EQ(nearBlack, steps[i].flushed ? steps[i].nearBlack : 0x12345678u);
  }
  // "Advanced" on a card without the 6666 palettes (a switch to another board keeps the
  // mode the first board allowed): the plain near-black, as the open of the context chooses.
  glideExtensions.palette6666 = false;
  activeSettings().alphaBlendingMode = setting::kAlphaBasic;
  applySettings();
  activeSettings().alphaBlendingMode = setting::kAlphaAdvanced;
  applySettings();
  EXPECT_EQ(nearBlack, 0xFF010101u);
}

TEST_F(SettingsApply, FirstApplyFlushesWhateverTheMode) {
  for (uint8_t mode : {setting::kAlphaBasic, setting::kAlphaDisabled, setting::kAlphaAdvanced}) {
    resetAllState();
    activeSettings().alphaBlendingMode = mode;
    texCache.currentSource = 3;
    applySettings();
    EXPECT_EQ(texCache.currentSource, -1) << int(mode);
  }
}

TEST_F(SettingsApply, RestrictItemsToCard) {
  const int alpha = findSettingsItem("Alpha Blending Mode");
  const int draw = findSettingsItem("Draw Method");
  ASSERT_GT(alpha, 0);
  ASSERT_GT(draw, 0);
  struct {
    bool palette6666, combine;
    uint8_t alphaIn, drawIn;
    uint32_t alphaCount, drawCount;
    uint8_t alphaOut, drawOut;
  } cases[] = {
      {true, true, 2, 3, 3, 4, 2, 3},
      {false, true, 2, 3, 2, 4, 0, 3},
      {false, true, 1, 1, 2, 4, 1, 1},
      {true, false, 2, 3, 3, 3, 2, 0},
      {true, false, 0, 2, 3, 3, 0, 2},
      {false, false, 2, 3, 2, 3, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.palette6666 << c.combine << int(c.alphaIn) << int(c.drawIn));
    resetAllState();
    glideExtensions.palette6666 = c.palette6666;
    glideExtensions.combine = c.combine;
    selectConfiguration(2);
    for (Settings& s : settingsRecords.configs) {
      s.alphaBlendingMode = c.alphaIn;
      s.drawMethod = c.drawIn;
    }
    restrictItemsToCard();
    EXPECT_EQ(settingsItem(alpha).valueCount, c.alphaCount);
    EXPECT_EQ(settingsItem(draw).valueCount, c.drawCount);
    EXPECT_EQ(activeSettings().alphaBlendingMode, c.alphaOut);
    EXPECT_EQ(activeSettings().drawMethod, c.drawOut);
    // The other quick configurations keep their values.
    EXPECT_EQ(settingsRecords.configs[1].alphaBlendingMode, c.alphaIn);
    EXPECT_EQ(settingsRecords.configs[3].drawMethod, c.drawIn);
  }
}

TEST_F(SettingsApply, CutCountsHoldUntilUnload) {
  glideExtensions.palette6666 = false;
  glideExtensions.combine = false;
  restrictItemsToCard();
  // A later card with every extension does not bring the values back.
  glideExtensions.palette6666 = true;
  glideExtensions.combine = true;
  restrictItemsToCard();
  EXPECT_EQ(settingsItem(findSettingsItem("Alpha Blending Mode")).valueCount, 2u);
  EXPECT_EQ(settingsItem(findSettingsItem("Draw Method")).valueCount, 3u);
}

}  // namespace
