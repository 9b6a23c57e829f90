// The plugin's life as a host drives it, in-process: init, open, close, shutdown, the
// window preparation, open on demand, the dialog frames and GPUtest, the mode entries.
#include "render/context_state.h"
#include "host/lifecycle.h"

#include "display/frame_present.h"
#include "gpu/control_port.h"
#include "gpu/dma.h"
#include "gpu/gpu_state.h"
#include "gpu/save_state.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "host/host_interface.h"
#include "host/port_entries.h"
#include "osd/osd.h"
#include "host/window_proc.h"
#include "settings/settings.h"
#include "display/frame_present.h"
#include "host/host_fixture.h"

namespace {

// Each test starts from the base fixture: state reset, nothing written to the in-memory registry,
// the recording Glide installed and a window of known style, menu and rectangle. Neither gpuInit
// nor gpuOpen has run, so a test picks its own order of calls and sets up its failures through rec
// or makeGlideAbsent first.
class Lifecycle : public HostFixture {};

// Only a save creates this key during a test, so being able to open it is proof enough that
// settings were written; no value is read.
bool hiveHasSettings() {
  platform::RegistryKey key =
      platform::openKey(platform::RegistryRoot::currentUser,
                        "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine");
  if (!key) return false;
  platform::closeKey(key);
  return true;
}

void deleteSettingsKeyValues() {
  platform::reloadRegistry();  // in memory only: forgets everything written
}

TEST_F(Lifecycle, InitRunsItsStepsAndReportsReady) {
  // These fields are dirtied first, so that a default already in place cannot pass for work done
  // by gpuInit. The VRAM word is the opposite case: it has to survive.
  gpu.controlWords[8] = 0x08000001;
  display.drawRight = 100;
  vram[5] = 0x1234;
  settingsRecords.activeIndex = 2;
  renderStats.triDrawn = 9;
  renderState.texturedColour = colourHalf;
  renderState.untexturedColour = colourHalf;
  EXPECT_EQ(gpuInit(), 0);
  EXPECT_EQ(renderStats.triDrawn, 0u);
  // The conversions of "Bright", whatever was in force.
  EXPECT_EQ(renderState.texturedColour, &colourDouble);
  EXPECT_EQ(renderState.spriteColour, &colourDouble);
  EXPECT_EQ(renderState.untexturedColour, &colourNormal);
  EXPECT_EQ(renderState.tileColour, &colourNormal);
  EXPECT_TRUE(lifecycle.initialised);
  EXPECT_TRUE(lifecycle.glideReady);
  EXPECT_EQ(gpu.controlWords[8], 0u);
  EXPECT_EQ(display.drawRight, 256);
  EXPECT_EQ(vram[5], 0x1234) << "GPUinit keeps VRAM";
  EXPECT_EQ(activeConfiguration(), 0);
  EXPECT_EQ(statusWord(), 0x14802000u);
  // The whole Glide traffic of an init: start the library, ask for the number of boards, select
  // board 0. No window is opened here; that waits for gpuOpen.
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grGlideInit()", "grGet(15, 4, <ptr>)",
                                                  "grSstSelect(0)"}));
  EXPECT_FALSE(contextHeldOpen());
}

// Outside a GPUopen..GPUclose span there is no host window to open a context in: every port
// that opens on demand, a retrace and a save-state load work on VRAM and the GPU state alone,
// before the first GPUopen and again after GPUclose.
TEST_F(Lifecycle, NoContextOpensOnDemandOutsideOpenAndClose) {
  // Called twice below, once before the first GPUopen and once after GPUclose. The fill is colour
  // 0x0000FF at (0, 0), 4 wide and 2 high; red sits in the low byte, so 0xFF becomes 0xFF >> 3 =
  // 0x1F and vram[0] reads 0x001F.
  const auto drivePorts = [&] {
    portReadStatus();
    portWriteStatus(0x03000000);  // display on
    portWriteData(0x020000FF);    // fill red
    portWriteData(0x00000000);
    portWriteData(0x00020004);
    gpuSetMode(0);
    EXPECT_EQ(gpuGetMode(), 0u);
    portReadData();
    std::vector<uint32_t> ram(kRamWords, 0);
    ram[0] = 0x00FFFFFF;  // a chain of one empty packet
    EXPECT_EQ(portDmaChain(ram.data(), 0), 0);
    portUpdateLace();
    std::vector<unsigned char> record(sizeof(FreezeRecord));
    // The record is zero except for its first four bytes, which carry the version. The save then
    // fills it, so the load that follows gets a state the plugin wrote itself.
    std::memcpy(record.data(), &kFreezeVersion, 4);
    ASSERT_EQ(portFreeze(kFreezeSave, record.data()), 1);
    ASSERT_EQ(portFreeze(kFreezeLoad, record.data()), 1);
  };
  ASSERT_EQ(gpuInit(), 0);
  rec.clear();
  drivePorts();
  EXPECT_EQ(vram[0], 0x001F);
  EXPECT_TRUE(rec.calls().empty()) << "before GPUopen";
  EXPECT_FALSE(contextHeldOpen());

  ASSERT_EQ(gpuOpen(window), 0);
  ASSERT_EQ(gpuClose(), 0);
  // The first run left 0x001F here. Without this reset the second check would pass even if the
  // fill did nothing.
  vram[0] = 0;
  rec.clear();
  drivePorts();
  EXPECT_EQ(vram[0], 0x001F);
  EXPECT_TRUE(rec.calls().empty()) << "after GPUclose";
  EXPECT_FALSE(contextHeldOpen());
}

TEST_F(Lifecycle, SecondInitChangesNothing) {
  ASSERT_EQ(gpuInit(), 0);
  // A marker: a full init puts drawRight back to 256, so 100 surviving shows that the second call
  // stopped before the reset.
  display.drawRight = 100;
  rec.clear();
  EXPECT_EQ(gpuInit(), 0);
  EXPECT_EQ(display.drawRight, 100);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(Lifecycle, InitWithoutBoardFailsUninitialised) {
  rec.setGet(GR_NUM_BOARDS, {0});
  EXPECT_EQ(gpuInit(), -1);
  EXPECT_FALSE(lifecycle.initialised);
  // The two flags are independent. With Glide bound but no board, glideReady is true and
  // initialised false; with Glide missing it is the other way round.
  EXPECT_TRUE(lifecycle.glideReady);
  // A failed board query still has to shut down the library that grGlideInit started.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grGlideInit", "grGet", "grGlideShutdown"}));
  // The board query itself failing counts the same.
  resetAllState();
  rec.clear();
  setGlideProvider(&provider);
  // Here the query has no answer at all, where the first half of the test had it answer with zero
  // boards.
  rec.clearGet(GR_NUM_BOARDS);
  EXPECT_EQ(gpuInit(), -1);
  EXPECT_FALSE(lifecycle.initialised);
}

TEST_F(Lifecycle, GlideAbsentIsInitialisedButFailsAndCallsNothing) {
  makeGlideAbsent();
  EXPECT_EQ(gpuInit(), -1);
  // Initialised in spite of the -1: the GPU state is set up, so the ports can work on VRAM without
  // a card.
  EXPECT_TRUE(lifecycle.initialised);
  EXPECT_FALSE(lifecycle.glideReady);
  EXPECT_EQ(unloads, 1) << "the library is unloaded when binding fails";
  EXPECT_EQ(statusWord(), 0x14802000u);

  EXPECT_EQ(gpuOpen(window), -1);
  // gpuOpen gives up before it prepares the window, so there is nothing to restore later.
  EXPECT_EQ(win().moves, 0);
  EXPECT_EQ(win().style, kHostStyle);
  // Nothing changed: a second GPUinit reports the missing Glide again, and looks no further.
  EXPECT_EQ(gpuInit(), -1);
  EXPECT_EQ(gpuInit(), -1);
  EXPECT_TRUE(lifecycle.initialised);
  EXPECT_FALSE(lifecycle.glideReady);
  EXPECT_EQ(unloads, 1);

  // Every port works on VRAM and the GPU state; nothing reaches Glide.
  portWriteStatus(0x03000000);  // display on
  portWriteData(0x020000FF);    // fill red
  portWriteData(0x00000000);
  portWriteData(0x00020004);
  // Beside the fill: with no card to show it the triangle may be drawn into VRAM.
  const uint32_t poly[] = {0x20FFFFFF, 0x00000020, 0x00000030, 0x00100020};
  // The triangle has its corners at (32, 0), (48, 0) and (32, 16), well to the right of the fill,
  // so vram[0] below still tells about the fill alone.
  portWriteDataMem(poly, 4);
  gpuSetMode(0);
  EXPECT_EQ(gpuGetMode(), 0u);
  portUpdateLace();
  EXPECT_EQ(vram[0], 0x001F);
  // The status word after init, 0x14802000, has bit 23 set for display off. The 0x03000000 command
  // written above must have cleared it.
  EXPECT_EQ(portReadStatus() & status::kDisplayDisabled, 0u);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_FALSE(contextHeldOpen());

  // GPUshutdown returns 0 without saving.
  EXPECT_EQ(gpuShutdown(), 0);
  EXPECT_FALSE(hiveHasSettings());
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(Lifecycle, OpenBeforeInitFailsAndLeavesTheWindowAlone) {
  EXPECT_EQ(gpuOpen(window), -1);
  EXPECT_EQ(win().moves, 0);
  EXPECT_EQ(win().menu, kHostMenu);
  // The virtual window starts with no procedure, so null means that none was installed.
  EXPECT_EQ(win().procedure, nullptr);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(Lifecycle, OpenPreparesTheWindowAndCloseRestoresIt) {
  ASSERT_EQ(gpuInit(), 0);
  rec.clear();
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_TRUE(contextHeldOpen());
  EXPECT_FALSE(contextDeferred());
  // A reference to the live window, so the same name shows the prepared state here and the
  // restored state after gpuClose.
  const platform::VirtualWindow& w = win();
  // The sizing border goes and the caption is forced on; the other style bits of the host stay as
  // they were.
  EXPECT_EQ(w.style, (kHostStyle & ~platform::styleSizingBorder) | platform::styleCaption);
  EXPECT_EQ(w.menu, nullptr);
  EXPECT_EQ(w.lastShowCommand, platform::showNormal);
  const int fw = platform::systemMetric(platform::metricFixedFrameWidth);
  const int fh = platform::systemMetric(platform::metricFixedFrameHeight);
  const int ch = platform::systemMetric(platform::metricCaptionHeight);
  // The offsets are half of a 320 by 240 picture and take no account of frame or caption. On a
  // 1024 by 768 screen the corner lands at 512 - 160 = 352 and 384 - 120 = 264.
  const int x = platform::systemMetric(platform::metricFullScreenWidth) / 2 - 160;
  const int y = platform::systemMetric(platform::metricFullScreenHeight) / 2 - 120;
  EXPECT_EQ(w.rect.left, x);
  EXPECT_EQ(w.rect.top, y);
  // The outer size is the 320 by 240 picture with 3 pixels added each way, plus the frame, and for
  // the height the caption too.
  EXPECT_EQ(w.rect.right - w.rect.left, fw + 323);
  EXPECT_EQ(w.rect.bottom - w.rect.top, fh + ch + 243);
  EXPECT_EQ(w.updates, 1);
  EXPECT_EQ(w.procedure, &pluginWindowProc);
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);

  // A second GPUopen keeps what the first one saved.
  ASSERT_EQ(gpuOpen(window), 0);
  // The open context is reused. Had the second call saved the window again, it would have stored
  // the prepared style and the null menu as the host's own, and the checks after gpuClose would
  // fail.
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);

  rec.clear();
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_FALSE(contextHeldOpen());
  // grFinish has to come first, so that drawing still queued is complete before its window goes
  // away.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grFinish", "grSstWinClose"}));
  EXPECT_EQ(w.style, kHostStyle);
  EXPECT_EQ(w.menu, kHostMenu);
  EXPECT_EQ(w.rect.left, kHostRect.left);
  EXPECT_EQ(w.rect.top, kHostRect.top);
  EXPECT_EQ(w.rect.right, kHostRect.right);
  EXPECT_EQ(w.rect.bottom, kHostRect.bottom);
  EXPECT_NE(w.procedure, &pluginWindowProc);
  // The saved procedure is cleared once it is back in the window, so no later close can restore it
  // a second time.
  EXPECT_EQ(lifecycle.savedWindowProc, nullptr);
}

TEST_F(Lifecycle, CloseWithoutOpenTouchesNothing) {
  ASSERT_EQ(gpuInit(), 0);
  rec.clear();
  // Closing with nothing open is a success, not an error, and must not move the window to a
  // rectangle that was never saved.
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_EQ(win().moves, 0);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(Lifecycle, FailedWindowOpenReportsAndKeepsTheWindowPrepared) {
  ASSERT_EQ(gpuInit(), 0);
  rec.setReturn("grSstWinOpen", 0);
  EXPECT_EQ(gpuOpen(window), -1);
  EXPECT_FALSE(contextHeldOpen());
  // A window that will not open makes the plugin shut Glide down at once, which is why the ports
  // below must leave it alone.
  EXPECT_EQ(rec.count("grGlideShutdown"), 1u);
  EXPECT_EQ(win().menu, nullptr) << "the host window stays prepared";
  // Glide is shut down: the ports neither retry the open on every word nor draw.
  rec.clear();
  for (int i = 0; i < 3; ++i) portReadStatus();
  portWriteData(0x020000FF);
  portWriteData(0);
  portWriteData(0x00010001);
  portUpdateLace();
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(vram[0], 0x001F);
  // GPUopen tries again with the real functions; a failed close reports too.
  rec.setReturn("grSstWinOpen", 1);
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  // While Glide is shut down, stubs stand in for its functions. A successful reopen must have put
  // the real ones back, or drawing would silently go nowhere.
  EXPECT_FALSE(glideStubsBound());
  rec.setReturn("grSstWinClose", 0);
  EXPECT_EQ(gpuClose(), -1);
  // When Glide refuses the close, the context still counts as open, in line with the -1 returned.
  EXPECT_TRUE(contextHeldOpen());
}

TEST_F(Lifecycle, ShutdownClosesSavesAndUnloads) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  rec.clear();
  EXPECT_EQ(gpuShutdown(), 0);
  // The order matters: the window is closed while the library is still running, and the library is
  // shut down last.
  EXPECT_EQ(rec.names(),
            (std::vector<std::string>{"grFinish", "grSstWinClose", "grGlideShutdown"}));
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_FALSE(contextHeldOpen());
  EXPECT_TRUE(lifecycle.glideReady) << "GPUshutdown leaves glideReady";
  EXPECT_EQ(unloads, 1);
  EXPECT_TRUE(hiveHasSettings());
  EXPECT_EQ(win().menu, kHostMenu);

  // With the library gone nothing can reach it.
  rec.clear();
  portWriteData(0x02000000);
  portWriteData(0);
  portWriteData(0x00010001);
  portReadStatus();
  EXPECT_TRUE(rec.calls().empty());

  // A second shutdown saves again and fails: no library left to unload.
  deleteSettingsKeyValues();
  ASSERT_FALSE(hiveHasSettings());
  EXPECT_EQ(gpuShutdown(), -1);
  EXPECT_TRUE(hiveHasSettings());
  // Still one: the failing second shutdown never reaches the provider's unload.
  EXPECT_EQ(unloads, 1);
}

TEST_F(Lifecycle, OpenAfterShutdownInitialisesAgain) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuShutdown(), 0);
  // Two markers for the init hidden inside gpuOpen: the display width must be reset, the VRAM word
  // must not.
  display.displayWidth = 640;
  vram[100] = 0x7FFF;
  rec.clear();
  // An open before any GPUinit fails, but after GPUshutdown it runs the init itself. GPUshutdown
  // clears initialised and leaves glideReady set, so the two situations can be told apart.
  EXPECT_EQ(gpuOpen(window), 0);
  EXPECT_TRUE(lifecycle.initialised);
  EXPECT_TRUE(contextHeldOpen());
  EXPECT_EQ(rec.count("grGlideInit"), 1u);
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  EXPECT_EQ(display.displayWidth, 256) << "the display records are reset again";
  EXPECT_EQ(vram[100], 0x7FFF) << "VRAM is not";
}

TEST_F(Lifecycle, BansheeDefersTheContextToTheFirstPortAccess) {
  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(activeSettings().bansheeCode, 1);
  rec.clear();
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_TRUE(renderContext.cardIsBanshee);
  EXPECT_FALSE(contextHeldOpen());
  EXPECT_TRUE(contextDeferred());
  // gpuOpen does open the window on this card, then closes it again straight away. That leaves the
  // context deferred, with one open and one close on record.
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  EXPECT_EQ(rec.count("grSstWinClose"), 1u);

  // The ports without the step, and retraces, leave it deferred; the first port with the
  // step opens it.
  const uint32_t words[] = {0xE1000000};
  portWriteDataMem(words, 1);
  // A count of zero, so the null pointer is never read or written through.
  portReadDataMem(nullptr, 0);
  portUpdateLace();
  portUpdateLace();
  EXPECT_TRUE(contextDeferred());
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  portReadStatus();
  EXPECT_TRUE(contextHeldOpen());
  EXPECT_FALSE(contextDeferred());
  // Two in total: the brief one inside gpuOpen and the lasting one made by this read. The next
  // read must add none.
  EXPECT_EQ(rec.count("grSstWinOpen"), 2u);
  portReadStatus();
  EXPECT_EQ(rec.count("grSstWinOpen"), 2u);

  // With "Banshee Code" off the context stays open.
  ASSERT_EQ(gpuClose(), 0);
  // Changed between close and open because gpuOpen is where the setting takes effect.
  activeSettings().bansheeCode = 0;
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_TRUE(contextHeldOpen());
  EXPECT_FALSE(contextDeferred());
}

TEST_F(Lifecycle, ShutdownWhileDeferredStillClosesTheWindow) {
  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  ASSERT_TRUE(contextDeferred());
  ASSERT_EQ(win().procedure, &pluginWindowProc);
  rec.clear();
  // No context is held at this point, yet the window is prepared and hooked. A shutdown that
  // looked only at contextHeldOpen would leave the window calling a procedure of a plugin that has
  // gone.
  EXPECT_EQ(gpuShutdown(), 0);
  EXPECT_NE(win().procedure, &pluginWindowProc) << "no procedure of the plugin left behind";
  EXPECT_EQ(lifecycle.savedWindowProc, nullptr);
  EXPECT_EQ(win().menu, kHostMenu);
  EXPECT_EQ(win().style, kHostStyle);
  // Nothing was open on the card: only Glide's own shutdown.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grGlideShutdown"}));
}

TEST_F(Lifecycle, FailedOpenOnDemandKeepsThePortsAwayFromTheCard) {
  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  ASSERT_TRUE(contextDeferred());
  // Set only now, because the brief open inside gpuOpen had to succeed for the context to become
  // deferred.
  rec.setReturn("grSstWinOpen", 0);
  rec.clear();
  portReadStatus();
  EXPECT_FALSE(contextHeldOpen());
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  EXPECT_EQ(rec.count("grGlideShutdown"), 1u);
  // No retry on every word, and drawing goes nowhere.
  rec.clear();
  // With a deferred context the first of these writes would open the window. After the failure
  // none may try, or each word sent would cost another attempt.
  for (int i = 0; i < 10; ++i) portWriteData(0xE1000000);
  portWriteData(0x020000FF);
  portWriteData(0);
  portWriteData(0x00010001);
  gpuSetMode(0);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(vram[0], 0x001F);
  // GPUopen tries again with the real functions.
  rec.setReturn("grSstWinOpen", 1);
  EXPECT_EQ(gpuOpen(window), 0);
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  EXPECT_FALSE(glideStubsBound());
}

TEST_F(Lifecycle, ModesRoundTrip) {
  // Only the low two bits of the mode come back: 0xFFFFFFFC & 3 is 0 and 0xFFFFFFFF & 3 is 3. No
  // gpuInit is needed for this.
  const struct {
    uint32_t set, get;
  } cases[] = {{3, 3}, {2, 2}, {1, 1}, {0, 0}, {0xFFFFFFFC, 0}, {0xFFFFFFFF, 3}};
  for (const auto& c : cases) {
    gpuSetMode(c.set);
    EXPECT_EQ(gpuGetMode(), c.get) << c.set;
  }
}

TEST_F(Lifecycle, SmallExportsOnlySetTheirFields) {
  gpuDisplayFlags(0x15);
  EXPECT_EQ(osdState.hostFlags, 0x15u);
  gpuMakeSnapshot();
  EXPECT_TRUE(frameState.snapshotRequested);
  EXPECT_TRUE(rec.calls().empty());
}

// ---------------------------------------------------------------------------------------
// Dialog frames and GPUtest.

class DialogFrames : public HostFixture {
 protected:
  // The records belong to the platform layer, not to the fixture, so a test that checks them
  // clears them first.
  const std::vector<platform::MessageBoxRecord>& boxes() { return platform::messageBoxRecords(); }
};

TEST_F(DialogFrames, TestWithGlideSaysOkAndShutsDownAgain) {
  platform::clearMessageBoxRecords();
  EXPECT_EQ(gpuTest(), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, "Everything seems okay\nGive it a try :)");
  EXPECT_EQ(boxes()[0].title, "Zarvo's Quick Check");
  // The mask 0xF0 keeps the icon bits and drops the button bits of the box type.
  EXPECT_EQ(boxes()[0].type & 0xF0, platform::boxIconInformation);
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_FALSE(lifecycle.testBusy);
  EXPECT_EQ(unloads, 1);
  // The frame found the plugin uninitialised, so it runs a whole init and shutdown around the
  // check and opens no window.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grGlideInit", "grGet", "grSstSelect",
                                                   "grGlideShutdown"}));
}

TEST_F(DialogFrames, TestWithoutGlideExplainsAndLeavesThePluginAsFound) {
  makeGlideAbsent();
  platform::clearMessageBoxRecords();
  EXPECT_EQ(gpuTest(), -1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text,
            "A Glide\xB3 driver was not found\nA Glide\xB2 driver was also not found\nDo you "
            "really own a 3dfx card?!?!?!\nPlease read the supplied README file");
  EXPECT_EQ(boxes()[0].title, "Zarvo's Quick Check");
  EXPECT_EQ(boxes()[0].type & 0xF0, platform::boxIconError);
  // A GPUinit without Glide leaves initialised set, as seen above, so the frame has to undo that
  // itself to leave the plugin as it was.
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_FALSE(lifecycle.testBusy);
  EXPECT_TRUE(rec.calls().empty());
  // A later GPUinit still reports the missing Glide.
  EXPECT_EQ(gpuInit(), -1);
}

TEST_F(DialogFrames, TestAfterFailedInitFindsGlide2) {
  const char* dir = KESTRINE_GLIDE2_DIR;
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // Copied before the variable is changed, since setenv may invalidate the pointer from getenv. An
  // unset variable gives null, which must not reach the string constructor.
  const std::string saved = old ? old : "";
  ::setenv("LD_LIBRARY_PATH", dir, 1);
  makeGlideAbsent();
  ASSERT_EQ(gpuInit(), -1);
  platform::clearMessageBoxRecords();
  const platform::WindowHandle owner = window;
  // Set by hand because gpuOpen fails without Glide and so cannot be relied on to remember the
  // window; the message box must take it as its owner.
  lifecycle.hostWindow = owner;
  EXPECT_EQ(gpuTest(), -1);
  ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text,
            "A Glide\xB3 driver was not found\nA Glide\xB2 driver was found though\nYou "
            "probably need to update the drivers for your 3dfx card\nPlease read the supplied "
            "README file");
  EXPECT_EQ(boxes()[0].owner, owner);
  EXPECT_EQ(boxes()[0].type & 0xF0, platform::boxIconError);
  EXPECT_TRUE(lifecycle.initialised) << "the frame did not initialise, so it leaves it";
}

TEST_F(DialogFrames, NoBoardReturnsAtOnceWithoutMessage) {
  rec.setGet(GR_NUM_BOARDS, {0});
  platform::clearMessageBoxRecords();
  EXPECT_EQ(gpuTest(), -1);
  EXPECT_EQ(gpuConfigure(), -1);
  gpuAbout();
  EXPECT_TRUE(boxes().empty());
  // The early return has to clear the busy flags as well. One left set would make that dialog
  // return at once from then on.
  EXPECT_FALSE(lifecycle.testBusy);
  EXPECT_FALSE(lifecycle.configureBusy);
  EXPECT_FALSE(lifecycle.aboutBusy);
}

TEST_F(DialogFrames, BusyFramesReturnAtOnce) {
  platform::clearMessageBoxRecords();
  lifecycle.testBusy = true;
  lifecycle.configureBusy = true;
  lifecycle.aboutBusy = true;
  // A busy frame answers 0, not -1: a second call while the dialog is up is no failure. It returns
  // before any init, so Glide sees nothing.
  EXPECT_EQ(gpuTest(), 0);
  EXPECT_EQ(gpuConfigure(), 0);
  gpuAbout();
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_FALSE(lifecycle.initialised);
}

TEST_F(DialogFrames, ConfigureAndAboutInitialiseAroundThemselves) {
  EXPECT_EQ(gpuConfigure(), 0);
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_FALSE(lifecycle.configureBusy);
  // The unload count shows the pairing: one for each frame that had to initialise the plugin
  // itself, and none for a frame that found it initialised.
  EXPECT_EQ(unloads, 1);
  gpuAbout();
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_EQ(unloads, 2);
  // Already initialised: the frame leaves it so.
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_EQ(gpuConfigure(), 0);
  EXPECT_TRUE(lifecycle.initialised);
  EXPECT_EQ(unloads, 2);
}

}  // namespace
