// The configuration, key and About dialogs, run headless through GPUconfigure and GPUabout:
// a driver plays the user (reads the controls, selects, ticks, types, presses buttons) and
// the tests look at the controls, the boxes shown, the settings and the registry.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "glide/glide_binding.h"
#include "host/host_fixture.h"
#include "platform/posix/registry_hive.h"
#include "settings/dialogs.h"
#include "settings/settings.h"
#include "tools/system_report.h"

namespace {

using platform::DialogHandle;
using platform::DialogItem;
using platform::HeadlessDialog;

// The modes the board offers: (resolution, refresh) with and without a depth buffer.
struct Mode {
  // Both are Glide's enumeration values, not pixels or hertz: in the table below 7 stands for
  // 640x480, and a refresh of 7 for 85 Hz.
  uint32_t resolution, refresh;
  bool withAux;  // also offered with one auxiliary buffer
};
// One row per resolution and refresh pair, so a resolution with three refreshes takes three rows.
// The dialog has to fold these 7 rows into 4 resolution entries. The rows ascend in both values,
// the order in which the tests expect the lists.
const Mode kModes[] = {
    {3, 1, true},                                 // 512x384 at 70 Hz only
    {7, 0, true},  {7, 2, true},  {7, 3, true},   // 640x480 at 60, 72, 75 Hz
    {8, 0, false}, {8, 7, false},                 // 800x600 at 60 and 85 Hz, no depth buffer
    {12, 0, false},                               // 1024x768 at 60 Hz, no depth buffer
};

// Grows by one entry for each call of queryModes and is not emptied by SetUp, so a test that
// compares the whole list must clear it first.
std::vector<int> auxAsked;  // numAuxBuffers of each query's template

// Stands in for grQueryResolutions and keeps its two-step protocol: a null `out` yields just the
// size in bytes, and a second call with a buffer fills it. Without auxiliary buffers the answer is
// 7 * sizeof(GrResolution), with one it is 4 * sizeof(GrResolution). The caller must provide a
// buffer of the size returned for the same template.
FxI32 GLIDE_CALL queryModes(const GrResolution* t, GrResolution* out) {
  auxAsked.push_back(t->numAuxBuffers);
  FxI32 bytes = 0;
  for (const Mode& m : kModes) {
    if (t->numAuxBuffers == 1 && !m.withAux) continue;
    // The byte count so far doubles as the index of the next free slot, and it advances whether or
    // not there is a buffer, so both calls agree on the size.
    if (out) out[bytes / sizeof(GrResolution)] = GrResolution{m.resolution, m.refresh, 2, t->numAuxBuffers};
    bytes += sizeof(GrResolution);
  }
  return bytes;
}

// The current test's user. It is a global because the driver is registered as a plain function
// pointer and cannot carry captures; while it is empty, the driver leaves the dialog alone.
std::function<void(DialogHandle, int)> play;
void driver(DialogHandle dialog, int resourceId) {
  if (play) play(dialog, resourceId);
}

// Fixture that puts a scripted user in front of the dialogs. SetUp swaps in a Glide whose mode
// query answers from kModes and registers the driver; a test then stores its script in `play`,
// usually through configure(), and the dialog code calls back into it while the dialog is open.
class Dialogs : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The provider is a member because its address is handed over on the next line and Glide
    // lookups go on throughout the test.
    provider = GlideProvider{&Dialogs::lookupWithModes, this, nullptr};
    setGlideProvider(&provider);
    rec.setString(GR_HARDWARE, "Voodoo3 (tm)");
    rec.setString(GR_VERSION, "3.10.00.0658");
    platform::setDialogDriver(&driver);
  }
  void TearDown() override {
    // The stored script refers to locals of the test body, which has already ended here. Dropping
    // it first keeps a dialog opened during the base teardown from calling into dead variables.
    play = nullptr;
    HostFixture::TearDown();
  }
  // Replaces a single entry point and passes the other names on to the base fixture with the same
  // context, so the remaining calls still reach the recorder.
  static void* lookupWithModes(const char* name, void* context) {
    if (std::strcmp(name, "grQueryResolutions") == 0) return reinterpret_cast<void*>(&queryModes);
    return HostFixture::lookup(name, context);
  }

  // GPUconfigure with `user` playing the configuration dialog (and `keys` the key dialog).
  int32_t configure(std::function<void(DialogHandle)> user,
                    std::function<void(DialogHandle)> keys = nullptr) {
    // Captures by value, so `play` owns copies of both scripts and stays usable after this
    // function returns. What the scripts themselves captured by reference must still outlive the
    // call of gpuConfigure. An empty script means that its dialog opens with nobody acting on it.
    play = [=](DialogHandle d, int id) {
      if (id == IDD_CONFIGURE && user) user(d);
      if (id == IDD_KEYS && keys) keys(d);
    };
    return gpuConfigure();
  }

  // Returns a reference, so a test can change a control's state directly. That sends no
  // notification; the dialog learns of it when it next reads the control.
  static DialogItem& item(DialogHandle d, int id) { return platform::headlessDialog(d)->items[id]; }
  // Sends just the notification and leaves the `checked` state alone. When a radio button turns
  // out checked after a click, the dialog procedure did it.
  static void click(DialogHandle d, int id) { platform::sendDialogCommand(d, id, platform::notifyClicked); }
  // The selection has to be in place before the notification goes out, because the handler reads
  // the control to find out what was chosen. tick() and type() keep the same order.
  static void choose(DialogHandle d, int id, int index) {
    item(d, id).selection = index;
    platform::sendDialogCommand(d, id, platform::notifySelectionChange);
  }
  static void tick(DialogHandle d, int id, bool on) {
    item(d, id).checked = on;
    click(d, id);
  }
  // Losing the focus is what makes the dialog read an edit field, so typing is modelled as text
  // followed by that notification.
  static void type(DialogHandle d, int id, const char* text) {
    item(d, id).text = text;
    platform::sendDialogCommand(d, id, platform::notifyEditKillFocus);
  }
  static std::vector<std::string> entries(DialogHandle d, int id) { return item(d, id).entries; }
  // Gives "(none)" both for the -1 of an empty selection and for an index past the last entry. The
  // sign is tested first, since -1 cast to size_t would become a huge index.
  static std::string selected(DialogHandle d, int id) {
    const DialogItem& i = item(d, id);
    return i.selection >= 0 && size_t(i.selection) < i.entries.size() ? i.entries[i.selection] : "(none)";
  }

  // Renders the complete hive as text, so comparing two snapshots also catches values written
  // under keys that a test did not think of.
  std::string registryText() { return platform::formatRegedit(platform::headless.hive); }
  // A null subkey reads the plugin's own key, which holds the active configuration and the key
  // codes. The subkeys "0" to "3" are the quick configurations counted from zero, so the fourth
  // button belongs to "3". A missing key gives -1.
  static long long stored(const char* subkey, const char* name) {
    std::string path = "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";
    if (subkey) path += std::string("\\") + subkey;
    platform::RegistryKey k = platform::openKey(platform::RegistryRoot::currentUser, path.c_str());
    if (!k) return -1;
    uint32_t v = 0;
    const bool read = platform::readDword(k, name, &v);
    platform::closeKey(k);
    return read ? v : -1;
  }

  GlideProvider provider;
};

TEST_F(Dialogs, OpeningFillsEveryControl) {
  std::map<int, std::string> texts;
  EXPECT_EQ(configure([&](DialogHandle d) {
              for (int id : {IDC_BOARD_NAME, IDC_GLIDE_VERSION, IDC_GLIDE_PATH, IDC_GLIDE_DATE, IDC_RATE_EDIT})
                texts[id] = item(d, id).text;
              EXPECT_EQ(entries(d, IDC_RESOLUTION),
                        (std::vector<std::string>{"512x384", "640x480", "800x600", "1024x768"}));
              EXPECT_EQ(selected(d, IDC_RESOLUTION), "640x480");
              EXPECT_EQ(entries(d, IDC_REFRESH), (std::vector<std::string>{"60Hz", "72Hz", "75Hz"}));
              EXPECT_EQ(selected(d, IDC_REFRESH), "60Hz");
              const std::vector<std::string> items = entries(d, IDC_ITEMS);
              // Guards the indexing in the next line. A failed ASSERT leaves just this lambda, so
              // the test goes on with the checks after configure().
              ASSERT_EQ(items.size(), 22u);
              // Settings items are numbered from 1 and list rows from 0, so item 22 sits in row
              // 21. The same shift applies wherever a test chooses an item by row.
              for (int n = 1; n <= 22; ++n) EXPECT_EQ(items[n - 1], settingsItem(n).label);
              EXPECT_EQ(selected(d, IDC_ITEMS), "On-Screen Display");
              EXPECT_EQ(entries(d, IDC_VALUES),
                        (std::vector<std::string>{"Off", "FPS", "FPS/PSX Mode", "Full Info"}));
              EXPECT_EQ(selected(d, IDC_VALUES), "Off");
              // Relies on the four button identifiers being consecutive, as the next line does for
              // the boards.
              for (int id = IDC_CONFIG_1; id <= IDC_CONFIG_4; ++id) EXPECT_EQ(item(d, id).checked, id == IDC_CONFIG_1);
              for (int id = IDC_CARD_1; id <= IDC_CARD_4; ++id) EXPECT_EQ(item(d, id).checked, id == IDC_CARD_1);
              EXPECT_FALSE(item(d, IDC_MASK_BIT).checked);
              EXPECT_TRUE(item(d, IDC_DYNAMIC_CACHING).checked);
              EXPECT_EQ(item(d, IDC_RATE_SPIN).rangeLow, 10);
              EXPECT_EQ(item(d, IDC_RATE_SPIN).rangeHigh, 200);
              // The registry already holds what Cancel returns to.
              EXPECT_EQ(stored(nullptr, "Configuration"), 0);
              // The fourth configuration is looked at although the first one is shown, so the
              // records that are not active must be in the registry too.
              EXPECT_EQ(stored("3", "Resolution"), 7);
              click(d, platform::itemCancel);
            }),
            0);
  EXPECT_EQ(texts[IDC_BOARD_NAME], "Voodoo3 (tm)");
  EXPECT_EQ(texts[IDC_GLIDE_VERSION], "3.10.00.0658");
  EXPECT_EQ(texts[IDC_GLIDE_PATH], "Not Found!!");  // a provider stands in for the library file
  EXPECT_EQ(texts[IDC_RATE_EDIT], "60");
  EXPECT_EQ(platform::headless.dialogsShown, std::vector<int>{IDD_CONFIGURE});
  EXPECT_EQ(platform::headless.lastDialog.owner, nullptr);  // no host window was given
  EXPECT_TRUE(platform::headless.lastDialog.ended);
  EXPECT_EQ(platform::headless.lastDialog.result, 0);
}

TEST_F(Dialogs, MaskBitAsksForADepthBuffer) {
  configure([&](DialogHandle d) {
    // Opening the dialog has already queried the modes; those entries must go before the two
    // queries caused by the tick can be compared exactly.
    auxAsked.clear();
    tick(d, IDC_MASK_BIT, true);
    EXPECT_EQ(auxAsked, (std::vector<int>{1, 1}));  // the size, then the list
    EXPECT_EQ(activeSettings().maskBitEmulation, 1);
    // 800x600 and 1024x768 have no mode with an auxiliary buffer, so the lists are rebuilt without
    // them.
    EXPECT_EQ(entries(d, IDC_RESOLUTION), (std::vector<std::string>{"512x384", "640x480"}));
    tick(d, IDC_MASK_BIT, false);
    EXPECT_EQ(entries(d, IDC_RESOLUTION).size(), 4u);
    tick(d, IDC_DYNAMIC_CACHING, false);
    EXPECT_EQ(activeSettings().enableDynamicCaching, 0);
    EXPECT_FALSE(item(d, IDC_DYNAMIC_CACHING).checked);
    click(d, platform::itemOk);
  });
  EXPECT_EQ(stored("0", "Enable Dynamic Caching"), 0);
  EXPECT_EQ(stored("0", "MASK Bit Emulation"), 0);
  EXPECT_EQ(auxAsked.back(), 0);
}

TEST_F(Dialogs, ResolutionAndRefreshLists) {
  configure([&](DialogHandle d) {
    // The index counts distinct resolutions, not rows of kModes: row 2 of the table would be
    // 640x480 at 72 Hz, while entry 2 of the list is 800x600.
    choose(d, IDC_RESOLUTION, 2);  // the third resolution with any refresh: 800x600
    EXPECT_EQ(activeSettings().resolution, 8u);
    EXPECT_EQ(entries(d, IDC_REFRESH), (std::vector<std::string>{"60Hz", "85Hz"}));
    EXPECT_EQ(selected(d, IDC_REFRESH), "60Hz");
    platform::clearMessageBoxRecords();
    // Entry 1 of this list is 85 Hz, whose Glide value is 7. The list index must be translated
    // back through the modes offered and not stored as it is.
    choose(d, IDC_REFRESH, 1);
    EXPECT_EQ(activeSettings().refreshRate, 7u);  // 85 Hz
    ASSERT_EQ(platform::messageBoxRecords().size(), 1u);
    EXPECT_EQ(platform::messageBoxRecords()[0].text, kRefreshWarningText);
    EXPECT_EQ(platform::messageBoxRecords()[0].title, "Zarvo's Warning");
    EXPECT_EQ(platform::messageBoxRecords()[0].type, platform::boxOk | platform::boxIconError);
    EXPECT_EQ(platform::messageBoxRecords()[0].owner, d);
    click(d, platform::itemOk);
  });
  EXPECT_EQ(stored("0", "Resolution"), 8);
  EXPECT_EQ(stored("0", "Refresh Rate"), 7);
}

TEST_F(Dialogs, StoredRefreshNotOffered) {
  struct Case {
    uint32_t resolution, refresh;
    const char* shownResolution;
    const char* shownRefresh;
  } cases[] = {
      {8, 3, "800x600", "60Hz"},     // 75 Hz missing: the entry added before it, 60 Hz
      {3, 0, "512x384", "(none)"},   // 60 Hz missing and nothing before it
      {8, 8, "800x600", "85Hz"},
      {30, 12, "640x480", "60Hz"},   // out of the tables: 640x480 at 60 Hz
  };
  // Each case runs a complete init, configure and shutdown, with the record overwritten in memory
  // between init and the dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownResolution);
    ASSERT_EQ(gpuInit(), 0);
    activeSettings().resolution = c.resolution;
    activeSettings().refreshRate = c.refresh;
    // Set directly instead of through configure(), and presses no button: the checks concern just
    // what the opened dialog shows.
    play = [&](DialogHandle d, int) {
      EXPECT_EQ(selected(d, IDC_RESOLUTION), c.shownResolution);
      // The fallback takes the nearest offered refresh below the stored one. At 800x600 the values
      // 0 and 7 are offered: a stored 3 falls back to 0, a stored 8 to 7. At 512x384 just 1 is
      // offered, so a stored 0 has nothing below it and the list stays unselected.
      EXPECT_EQ(selected(d, IDC_REFRESH), c.shownRefresh);
    };
    gpuConfigure();
    gpuShutdown();
    // Cleared by hand so that the next round's gpuInit starts from the uninitialised state.
    lifecycle.initialised = false;
  }
}

TEST_F(Dialogs, SwitchingQuickConfigurationsShowsThemAndOkMakesOneActive) {
  ASSERT_EQ(gpuInit(), 0);
  // A reference into the live records, so the checks further down see what the dialog writes
  // through its controls.
  Settings& third = settingsRecords.configs[2];
  third.resolution = 12;
  third.onScreenDisplay = 2;
  third.enableDynamicCaching = 0;
  // Has to stay off: with mask bit emulation on, 1024x768 would not be offered and the resolution
  // check below could not hold.
  third.maskBitEmulation = 0;
  third.customFrameCapRate = 120;
  third.card3dfx = 0;
  configure([&](DialogHandle d) {
    click(d, IDC_CONFIG_3);
    EXPECT_EQ(activeConfiguration(), 2);
    EXPECT_EQ(selected(d, IDC_RESOLUTION), "1024x768");
    EXPECT_EQ(entries(d, IDC_REFRESH), std::vector<std::string>{"60Hz"});
    EXPECT_EQ(selected(d, IDC_VALUES), "FPS/PSX Mode");
    EXPECT_FALSE(item(d, IDC_DYNAMIC_CACHING).checked);
    EXPECT_EQ(item(d, IDC_RATE_EDIT).text, "120");
    // An item and a value of the configuration shown.
    choose(d, IDC_ITEMS, 4);  // "FrameCap Method"
    EXPECT_EQ(entries(d, IDC_VALUES), (std::vector<std::string>{"Old", "New", "Hybrid"}));
    EXPECT_EQ(selected(d, IDC_VALUES), "New");
    choose(d, IDC_VALUES, 2);
    // The choice reaches the record at once; OK is what carries it to the registry.
    EXPECT_EQ(third.frameCapMethod, 2);
    // The item stays selected through a refill.
    click(d, IDC_CONFIG_1);
    EXPECT_EQ(selected(d, IDC_ITEMS), "FrameCap Method");
    // Just the selected item is carried over to the other configuration. Its value is read afresh:
    // the first configuration still has "New" (1), while the third has just been given "Hybrid"
    // (2).
    EXPECT_EQ(selected(d, IDC_VALUES), "New");
    click(d, IDC_CONFIG_3);
    click(d, platform::itemOk);
  });
  EXPECT_EQ(stored(nullptr, "Configuration"), 2);
  EXPECT_EQ(stored("2", "FrameCap Method"), 2);
  EXPECT_EQ(stored("2", "Resolution"), 12);
  EXPECT_EQ(stored("2", "Custom FrameCap Rate"), 120);
  // The change made while the third configuration was shown must not leak into the first one.
  EXPECT_EQ(stored("0", "FrameCap Method"), 1);
}

TEST_F(Dialogs, CancelAndClosingLeaveTheRegistryAsItWasOpened) {
  ASSERT_EQ(gpuInit(), 0);
  // Makes the value differ from the 1 chosen in the dialog below, so that a cancel which failed to
  // restore it would show.
  settingsRecords.configs[1].vsync = 0;
  saveSettings();
  const std::string before = registryText();
  // The two ways out must behave alike; 0 is no button but marks the round that uses the close
  // message.
  for (int closeBy : {platform::itemCancel, 0}) {
    configure([&](DialogHandle d) {
      click(d, IDC_CONFIG_2);
      choose(d, IDC_ITEMS, 15);  // "VSync"
      choose(d, IDC_VALUES, 1);
      tick(d, IDC_MASK_BIT, true);
      type(d, IDC_RATE_EDIT, "99");
      choose(d, IDC_RESOLUTION, 0);
      click(d, IDC_SET_DEFAULT);
      // Written straight into the table, without the key dialog, to check that cancelling brings
      // the hot keys back together with the settings.
      hotkeys.keys[kKeyMenuScroll] = 0x41;
      if (closeBy) click(d, closeBy);
      else platform::headlessDialog(d)->procedure(d, platform::messageClose, 0, 0);  // the close box
    });
    EXPECT_EQ(registryText(), before);
    EXPECT_EQ(activeConfiguration(), 0);
    EXPECT_EQ(settingsRecords.configs[1].vsync, 0);
    EXPECT_EQ(settingsRecords.configs[1].maskBitEmulation, 0);
    EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 0x2E);
  }
  gpuShutdown();
  // Shutting down must not write the abandoned edits either.
  EXPECT_EQ(registryText(), before);
}

TEST_F(Dialogs, CustomRateIsForcedIntoItsRange) {
  struct Case {
    const char* typed;
    const char* shown;
    uint8_t rate;
  } cases[] = {{"5", "10", 10}, {"500", "200", 200}, {"75", "75", 75}, {"", "10", 10},
               {"99999999999999999999", "200", 200}, {"-3", "10", 10}};
  configure([&](DialogHandle d) {
    // One dialog serves the whole table, so each result overwrites the one before, and the last
    // case leaves a rate of 10 for the checks that follow.
    for (const Case& c : cases) {
      type(d, IDC_RATE_EDIT, c.typed);
      // The corrected number is also written back into the field. Empty and negative input end at
      // the lower limit, a number too long for an integer at the upper one.
      EXPECT_EQ(item(d, IDC_RATE_EDIT).text, c.shown) << c.typed;
      EXPECT_EQ(activeSettings().customFrameCapRate, c.rate) << c.typed;
    }
    // Only leaving the field reads it.
    item(d, IDC_RATE_EDIT).text = "150";
    platform::sendDialogCommand(d, IDC_RATE_EDIT, 0x0300);  // EN_CHANGE
    EXPECT_EQ(activeSettings().customFrameCapRate, 10);
    click(d, platform::itemOk);
  });
  // The field still shows "150", but OK stores the 10 from the record: pressing it does not read
  // the field again.
  EXPECT_EQ(stored("0", "Custom FrameCap Rate"), 10);
}

TEST_F(Dialogs, SetDefaultAsksAndResetsTheConfigurationShown) {
  ASSERT_EQ(gpuInit(), 0);
  // The first configuration is changed as well, as a control: resetting the fourth must leave this
  // value alone.
  settingsRecords.configs[0].drawMethod = 2;
  settingsRecords.configs[3].drawMethod = 2;
  settingsRecords.configs[3].resolution = 8;
  configure([&](DialogHandle d) {
    click(d, IDC_CONFIG_4);
    platform::clearMessageBoxRecords();
    click(d, IDC_SET_DEFAULT);
    ASSERT_EQ(platform::messageBoxRecords().size(), 1u);
    const platform::MessageBoxRecord& box = platform::messageBoxRecords()[0];
    EXPECT_EQ(box.text, kDefaultsText);
    EXPECT_EQ(box.title, "Default Options");
    EXPECT_EQ(box.type, platform::boxOkCancel | platform::boxIconQuestion);
    // The reset has to refill the controls too, or the list would go on showing the 800x600 set
    // above.
    EXPECT_EQ(selected(d, IDC_RESOLUTION), "640x480");
    click(d, platform::itemOk);
  });
  EXPECT_EQ(stored("3", "Draw Method"), 0);
  EXPECT_EQ(stored("3", "Resolution"), 7);
  EXPECT_EQ(stored("0", "Draw Method"), 2);
  EXPECT_EQ(stored(nullptr, "Configuration"), 3);
}

TEST_F(Dialogs, BoardButtonsTakeOnlyBoardsThatExist) {
  struct Case {
    int boards;
    int button;
    uint32_t card;
  } cases[] = {{1, IDC_CARD_3, 0}, {3, IDC_CARD_3, 2}, {3, IDC_CARD_4, 0}, {4, IDC_CARD_4, 3}, {2, IDC_CARD_1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boards * 10 + c.button);
    rec.setGet(GR_NUM_BOARDS, {c.boards});
    // Drops the calls recorded in earlier rounds, so the last grSstSelect found below belongs to
    // this one.
    rec.clear();
    configure([&](DialogHandle d) {
      click(d, c.button);
      // With three boards the third button gives index 2, while the fourth asks for index 3, which
      // does not exist, and board 0 stays in use.
      EXPECT_EQ(activeSettings().card3dfx, c.card);
      for (int id = IDC_CARD_1; id <= IDC_CARD_4; ++id)
        EXPECT_EQ(item(d, id).checked, id == IDC_CARD_1 + int(c.card)) << id;
      click(d, platform::itemCancel);
    });
    const std::vector<GlideCall> selects = rec.callsNamed("grSstSelect");
    // Calling back() on an empty vector is undefined, so a missing selection has to stop the test
    // here.
    ASSERT_FALSE(selects.empty());
    EXPECT_EQ(selects.back().arg(0), int64_t(c.card));
  }
}

TEST_F(Dialogs, WithoutGlideTheDialogSaysSoAndSavesNothing) {
  makeGlideAbsent();
  ASSERT_EQ(gpuInit(), -1);
  const std::string before = registryText();
  configure([&](DialogHandle d) {
    for (int id : {IDC_BOARD_NAME, IDC_GLIDE_VERSION, IDC_GLIDE_PATH, IDC_GLIDE_DATE})
      EXPECT_EQ(item(d, id).text, "Error! Use the TEST button!");
    for (int id : {IDC_RESOLUTION, IDC_REFRESH, IDC_ITEMS, IDC_VALUES}) {
      EXPECT_EQ(entries(d, id), std::vector<std::string>{"Error!"});
      EXPECT_EQ(item(d, id).selection, 0);
    }
    choose(d, IDC_ITEMS, 0);
    choose(d, IDC_VALUES, 0);
    EXPECT_EQ(activeSettings().onScreenDisplay, 0);
    EXPECT_EQ(entries(d, IDC_VALUES), std::vector<std::string>{"Error!"});
    // The edit field works without Glide: the rate reaches the record in memory, and what is
    // tested is that OK keeps it out of the registry.
    type(d, IDC_RATE_EDIT, "120");
    click(d, platform::itemOk);
  });
  EXPECT_EQ(activeSettings().customFrameCapRate, 120);
  // The search below looks for 120 in the form regedit writes it, the dword 00000078.
  const std::string after = registryText();
  // Opening saved the state as it was; OK saved nothing more.
  EXPECT_EQ(after.find("Custom FrameCap Rate\"=dword:00000078"), std::string::npos) << after;
}

TEST_F(Dialogs, KeyDialogChoosesKeyCodes) {
  ASSERT_EQ(gpuInit(), 0);
  hotkeys.keys[kKeyShowMoreVRAM] = 0x07;  // not a key of the table
  // The key dialog opens from inside the click on its button, so its script runs to the end before
  // OK is pressed in the outer dialog.
  configure([&](DialogHandle d) { click(d, IDC_KEYS); click(d, platform::itemOk); },
            [&](DialogHandle k) {
              const int lists[] = {IDC_KEY_MENU_SCROLL, IDC_KEY_MENU_TOGGLE, IDC_KEY_QC1, IDC_KEY_QC2,
                                   IDC_KEY_QC3, IDC_KEY_QC4, IDC_KEY_SHOW_VRAM, IDC_KEY_SHOW_MORE_VRAM};
              for (int id : lists) {
                ASSERT_EQ(entries(k, id).size(), 96u);
                EXPECT_EQ(entries(k, id)[0], "BackSpace");
                EXPECT_EQ(entries(k, id)[95], "ScrollLock");
              }
              EXPECT_EQ(selected(k, IDC_KEY_MENU_SCROLL), "Delete");
              EXPECT_EQ(selected(k, IDC_KEY_MENU_TOGGLE), "End");
              EXPECT_EQ(selected(k, IDC_KEY_QC1), "1");
              EXPECT_EQ(selected(k, IDC_KEY_SHOW_VRAM), "Control");
              // A stored code without a row in the table leaves its list unselected, and no
              // substitute is shown.
              EXPECT_EQ(item(k, IDC_KEY_SHOW_MORE_VRAM).selection, -1);
              EXPECT_FALSE(item(k, IDC_ENABLE_HOTKEYS).checked);
              // These controls are set without notifications, because the key dialog collects its
              // controls when OK is pressed.
              item(k, IDC_ENABLE_HOTKEYS).checked = true;
              item(k, IDC_KEY_MENU_SCROLL).selection = 70;  // "F1"... counted below
              item(k, IDC_KEY_QC4).selection = 95;          // "ScrollLock"
              item(k, IDC_KEY_SHOW_VRAM).selection = 500;   // beyond the table: row 0
              click(k, platform::itemOk);
            });
  EXPECT_EQ(hotkeys.keys[kKeyEnableHotKeys], 1);
  // The "NUMPAD0" run starts at row 66, so row 70 is its fifth key with code 0x64. The table is
  // consulted so that the check follows the row.
  EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], keyNameTable[70].code);
  EXPECT_EQ(hotkeys.keys[kKeyQC4], 0x91);
  EXPECT_EQ(hotkeys.keys[kKeyShowVRAM], 0x08);
  // Pressing OK rewrites the lists that were not touched as well: the unknown 0x07 is replaced by
  // BackSpace, not kept.
  EXPECT_EQ(hotkeys.keys[kKeyShowMoreVRAM], 0x08);  // nothing selected: row 0
  EXPECT_EQ(stored(nullptr, "Key_EnableHotKeys"), 1);
  EXPECT_EQ(stored(nullptr, "Key_QC4"), 0x91);
  EXPECT_EQ(stored(nullptr, "Key_ShowVRAM"), 8);
  EXPECT_EQ(platform::headless.dialogsShown, (std::vector<int>{IDD_CONFIGURE, IDD_KEYS}));
}

TEST_F(Dialogs, KeyDialogCancelChangesNothing) {
  configure([&](DialogHandle d) { click(d, IDC_KEYS); click(d, platform::itemOk); },
            [&](DialogHandle k) {
              item(k, IDC_ENABLE_HOTKEYS).checked = true;
              item(k, IDC_KEY_QC1).selection = 40;
              click(k, platform::itemCancel);
            });
  EXPECT_EQ(hotkeys.keys[kKeyEnableHotKeys], 0);
  EXPECT_EQ(hotkeys.keys[kKeyQC1], 0x31);
}

TEST_F(Dialogs, KeyNameTable) {
  int row = 0;
  // Checks one run of consecutive codes and moves `row` past it, so each run must begin where the
  // previous one ended. A row missing or added in the table shifts the checks after it. Of the
  // names, just the first in the run is compared.
  auto expectRun = [&](const char* first, uint8_t from, int count) {
    EXPECT_STREQ(keyNameTable[row].name, first);
    for (int i = 0; i < count; ++i, ++row) EXPECT_EQ(keyNameTable[row].code, from + i) << keyNameTable[row].name;
  };
  // These codes have gaps between them, so they are listed one by one.
  const uint8_t firstTen[] = {0x08, 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x1B};
  for (uint8_t code : firstTen) EXPECT_EQ(keyNameTable[row++].code, code);
  expectRun("SpaceBar", 0x20, 16);
  expectRun("0", 0x30, 10);
  expectRun("A", 0x41, 26);
  expectRun("LeftWin", 0x5B, 3);
  // 0x5E lies between this key and the run before it, which ends at 0x5D; hence a run of its own.
  expectRun("Sleep", 0x5F, 1);
  expectRun("NUMPAD0", 0x60, 10);
  expectRun("NP_MULTIPLY", 0x6A, 6);
  expectRun("F1", 0x70, 12);
  expectRun("NumLock", 0x90, 2);
  // The runs add up to 10 + 16 + 10 + 26 + 3 + 1 + 10 + 6 + 12 + 2 = 96 rows, the number of
  // entries the key lists show.
  EXPECT_EQ(row, kKeyNameCount);
  // Row 25 closes the run from "SpaceBar": rows 10 to 25 hold 0x20 to 0x2F. Row 61 closes the
  // letters in the same way.
  EXPECT_STREQ(keyNameTable[25].name, "Help");
  EXPECT_STREQ(keyNameTable[61].name, "Z");
}

TEST_F(Dialogs, CopyInfoPutsTheReportOnTheClipboard) {
  std::string first;
  configure([&](DialogHandle d) {
    platform::clearMessageBoxRecords();
    click(d, IDC_COPY_INFO);
    // Copied out because the second click overwrites the clipboard.
    first = platform::headless.clipboard;
    // Changed between the two copies to show that the settings table is built anew on each click,
    // while the report in front of it stays the same.
    activeSettings().polygonMode = 2;
    click(d, IDC_COPY_INFO);
    click(d, platform::itemCancel);
  });
  // Building a std::string from a null pointer is undefined, so this check has to come first.
  ASSERT_NE(systemReportText(), nullptr);
  const std::string report = systemReportText();
  EXPECT_EQ(first.substr(0, report.size()), report);
  EXPECT_NE(first.find("Glide\xB3\r\n  Board     : Voodoo3 (tm)\r\n"), std::string::npos);
  EXPECT_NE(first.find("| Polygon Mode                | Textured            |"), std::string::npos);
  const std::string second = platform::headless.clipboard;
  EXPECT_EQ(second.substr(0, report.size()), report);
  EXPECT_NE(second.find("| Polygon Mode                | WireFrame           |"), std::string::npos);
  ASSERT_EQ(platform::messageBoxRecords().size(), 2u);
  EXPECT_EQ(platform::messageBoxRecords()[0].title, "Zarvo's Copy Info");
}

class About : public Dialogs {
 protected:
  // Counterpart of configure() for the About dialog. The script is called without a test for
  // emptiness, so one must be given.
  void about(std::function<void(DialogHandle)> user) {
    play = [=](DialogHandle d, int id) {
      if (id == IDD_ABOUT) user(d);
    };
    gpuAbout();
  }
};

TEST_F(About, ButtonsOpenTheirAddressesOrSaySoWhenTheBuildHasNone) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char folder[] = "/tmp/kestrine-about-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The read-me is looked up relative to the working directory, so an empty folder guarantees that
  // it is missing at first.
  std::filesystem::current_path(folder);
  about([&](DialogHandle d) {
    platform::clearMessageBoxRecords();
    click(d, IDC_README);  // no read-me beside the emulator
    ASSERT_EQ(platform::messageBoxRecords().size(), 1u);
    EXPECT_EQ(platform::messageBoxRecords()[0].title, "Readme File Not Found");
    EXPECT_EQ(platform::messageBoxRecords()[0].text,
              "Make sure you extract the file gpuKestrine.htm from the plugin\r\narchive file and place "
              "it in the main emulator directory.");
    EXPECT_EQ(platform::messageBoxRecords()[0].type, platform::boxOk | platform::boxIconWarning);
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // click.
    std::ofstream("gpuKestrine.htm") << "<html></html>";
    click(d, IDC_README);
    // Still the one box from before: the second attempt found the file and raised no new one.
    EXPECT_EQ(platform::messageBoxRecords().size(), 1u);
    click(d, IDC_3DFX_HOMEPAGE);
    platform::clearMessageBoxRecords();
    click(d, IDC_HOMEPAGE);
    click(d, IDC_EMAIL);
    if (*kHomePageAddress == '\0') {
      ASSERT_GE(platform::messageBoxRecords().size(), 1u);
      EXPECT_EQ(platform::messageBoxRecords()[0].text, kNoHomePageText);
    }
    // The last box is taken because the home page button may have added one of its own before it.
    if (*kContactAddress == '\0') {
      EXPECT_EQ(platform::messageBoxRecords().back().text, kNoContactText);
    } else {
      EXPECT_EQ(item(d, IDC_EMAIL).text, kContactAddress);
    }
    click(d, platform::itemOk);
  });
  // Cleaning up comes before the remaining ASSERT, which would leave the test early, and the
  // folder must no longer be the working directory when it is removed.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  const std::vector<std::string>& opened = platform::headless.shellOpened;
  // A lower bound, because the home page and mail buttons may open addresses too.
  ASSERT_GE(opened.size(), 3u);
  // The click without a file appears here as well: the dialog asks the shell first and shows its
  // box after the attempt fails.
  EXPECT_EQ(opened[0], "gpuKestrine.htm");
  EXPECT_EQ(opened[1], "gpuKestrine.htm");
  EXPECT_EQ(opened[2], k3dfxPageAddress);
  EXPECT_EQ(platform::headless.dialogsShown, std::vector<int>{IDD_ABOUT});
  EXPECT_TRUE(platform::headless.lastDialog.ended);
}

}  // namespace
