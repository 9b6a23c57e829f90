// The switch between quick configurations between frames, seen in the Glide calls it makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glide/glide_binding.h"
#include "render/config_switch.h"
#include "render/context_state.h"
#include "host/lifecycle.h"
#include "render/render_context.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

// Puts the context state machine into `open` by hand, with a made-up window handle and a recorder
// in place of Glide, so no real window or card is needed.
class SettingsSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec_.install();
    contextMachine.state = ContextState::open;
    renderContext.glideContext = 1;
    contextMachine.window = reinterpret_cast<platform::WindowHandle>(uintptr_t{7});
    // With four boards, the card numbers 1 and 2 used below are within range.
    renderContext.boardCount = 4;
  }
  void TearDown() override { resetAllState(); }

  // Indices in the call log of the screen-related calls, -1 when absent.
  int indexOf(const char* name) const {
    // `names()` runs parallel to `calls()`, so the index found here also picks out the call with
    // its arguments. A name called twice gives its first position.
    const std::vector<std::string> names = rec_.names();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }

  RecordingGlide rec_;
};

TEST_F(SettingsSwitch, RenderingItemsOnlyChangeTheIndex) {
  settingsRecords.configs[2].drawMethod = setting::kDrawDim;
  settingsRecords.configs[2].polygonMode = setting::kPolyWire;
  settingsRecords.configs[2].vsync = 0;
  switchConfiguration(2);
  EXPECT_EQ(activeConfiguration(), 2);
  // Compares addresses: the active settings are the record itself, so later edits to that record
  // are seen without another switch.
  EXPECT_EQ(&activeSettings(), &settingsRecords.configs[2]);
  EXPECT_EQ(rec_.count("grSstWinClose"), 0u);
  EXPECT_EQ(rec_.count("grSstWinOpen") + rec_.count("grSstWinOpenExt"), 0u);
  EXPECT_EQ(rec_.count("grSstSelect"), 0u);
  EXPECT_TRUE(contextIsOpen());
}

TEST_F(SettingsSwitch, ScreenFieldsReopenTheContext) {
  struct {
    const char* what;
    void (*change)(Settings&);
  } cases[] = {
      {"3dfx Card", [](Settings& s) { s.card3dfx = 1; }},
      {"Resolution", [](Settings& s) { s.resolution = 12; }},
      {"Refresh Rate", [](Settings& s) { s.refreshRate = 3; }},
      {"MASK Bit Emulation", [](Settings& s) { s.maskBitEmulation = 1; }},
      {"Enable Dynamic Caching", [](Settings& s) { s.enableDynamicCaching = 0; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs the fixture's set-up again for each case, because the previous one left configuration 1
    // active and its record changed.
    SetUp();
    c.change(settingsRecords.configs[1]);
    rec_.clear();
    switchConfiguration(1);
    EXPECT_EQ(activeConfiguration(), 1);
    const int close = indexOf("grSstWinClose");
    const int select = indexOf("grSstSelect");
    // Either open entry will do. Both take the resolution as argument 1 and the refresh rate as
    // argument 2, so the checks below fit both.
    int open = indexOf("grSstWinOpen");
    if (open < 0) open = indexOf("grSstWinOpenExt");
    // These are ASSERTs because the positions are used as indices further down, and -1 would reach
    // outside the log. The order matters: the old context closes before another card is selected,
    // and the card is selected before the open.
    ASSERT_GE(close, 0);
    ASSERT_GT(select, close);
    ASSERT_GT(open, select);
    const GlideCall& call = rec_.calls()[static_cast<size_t>(open)];
    EXPECT_EQ(call.arg(1), settingsRecords.configs[1].resolution);
    EXPECT_EQ(call.arg(2), settingsRecords.configs[1].refreshRate);
    EXPECT_EQ(rec_.calls()[static_cast<size_t>(select)].arg(0), settingsRecords.configs[1].card3dfx);
    EXPECT_TRUE(contextIsOpen());
  }
}

TEST_F(SettingsSwitch, WithoutAnOpenContextNothingIsReopened) {
  for (bool released : {false, true}) {
    SCOPED_TRACE(released);
    SetUp();
    settingsRecords.configs[3].resolution = 8;
    settingsRecords.configs[3].card3dfx = 2;
    if (released) {
      // focus lost: the regain opens with the new record
      contextMachine = ContextMachine{ContextState::released, ContextState::open};
    } else {
      contextMachine.state = ContextState::closed;
    }
    rec_.clear();
    switchConfiguration(3);
    EXPECT_EQ(activeConfiguration(), 3);
    EXPECT_EQ(rec_.count("grSstWinClose"), 0u);
    EXPECT_EQ(rec_.count("grSstWinOpen") + rec_.count("grSstWinOpenExt"), 0u);
    // The card is selected even with no context open, so a later open goes to card 2 of the new
    // record.
    ASSERT_EQ(rec_.count("grSstSelect"), 1u);
    EXPECT_EQ(rec_.callsNamed("grSstSelect")[0].arg(0), 2);
  }
}

TEST_F(SettingsSwitch, FailedReopenCarriesOnWithoutTheCard) {
  settingsRecords.configs[1].resolution = 14;
  // Zero is Glide's failure value for an open. Both entries fail, so the result does not depend on
  // which one is tried.
  rec_.setReturn("grSstWinOpen", 0);
  rec_.setReturn("grSstWinOpenExt", 0);
  switchConfiguration(1);
  EXPECT_EQ(activeConfiguration(), 1);
  EXPECT_FALSE(contextIsOpen());
  EXPECT_EQ(contextState(), ContextState::failed);
  EXPECT_TRUE(glideStubsBound());
}

TEST_F(SettingsSwitch, IndexOutsideTheFourDoesNothing) {
  selectConfiguration(2);
  // Makes record 0 differ in a screen field, so an index wrongly brought back to 0 would show up
  // as Glide calls as well as a changed index.
  settingsRecords.configs[0].resolution = 3;
  for (int32_t index : {-1, 4, 100}) {
    switchConfiguration(index);
    EXPECT_EQ(activeConfiguration(), 2);
  }
  EXPECT_TRUE(rec_.calls().empty());
}

}  // namespace
