// The headless desktop: virtual windows with their procedures, message boxes answered with
// the default button, and the test clock.
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "support/state_reset.h"

namespace {

using namespace platform;

// Exercises a windowing layer that runs without a display: the tests call it as a program would,
// then read back what it recorded. Window messages pass through the procedures defined here, and a
// dialog driver plays the part of the user. What those callbacks see or return goes through
// namespace-level variables, which each test that relies on them sets first. The fixture resets
// the state around each test because some checks count records from zero.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
  void TearDown() override { resetAllState(); }
};

// Each row pairs a button set and an optional default button with the expected answer. The second
// default of a yes/no box is No, while the third of yes/no/cancel is Cancel.
TEST_F(DesktopTest, MessageBoxesAreRecordedAndAnsweredWithTheDefaultButton) {
  struct Case {
    std::uint32_t type;
    int answer;
  } cases[] = {
      {boxOk | boxIconError, resultOk},
      {boxOkCancel, resultOk},
      {boxOkCancel | boxDefaultButton2, resultCancel},
      {boxYesNo | boxIconQuestion, resultYes},
      {boxYesNo | boxDefaultButton2, resultNo},
      {boxYesNoCancel | boxDefaultButton3, resultCancel},
      {boxAbortRetryIgnore | boxDefaultButton2, resultRetry},
      {boxRetryCancel, resultRetry},
  };
  WindowHandle owner = createVirtualWindow("host", Rect{0, 0, 320, 240}, styleOverlappedWindow);
  for (const Case& c : cases) EXPECT_EQ(messageBox(owner, "text\nline", "Title", c.type), c.answer);
  const auto& records = messageBoxRecords();
  // An exact count, so it holds only if no box was recorded before the loop. It also guards the
  // indexing below.
  ASSERT_EQ(records.size(), sizeof cases / sizeof cases[0]);
  EXPECT_EQ(records[0].owner, owner);
  EXPECT_EQ(records[0].text, "text\nline");
  EXPECT_EQ(records[0].title, "Title");
  EXPECT_EQ(records[0].type, boxOk | boxIconError);
  // Record 4 is the yes/no box whose default is the second button, so the answer is stored along
  // with the request.
  EXPECT_EQ(records[4].result, resultNo);
  clearMessageBoxRecords();
  EXPECT_TRUE(messageBoxRecords().empty());
}

// Adds 1000 to the key so that the result tells who answered: key 5 gives 1005, where the default
// procedure gives 0.
std::intptr_t PLATFORM_WINAPI hostProc(WindowHandle, std::uint32_t message, std::uintptr_t w,
                                       std::intptr_t) {
  return message == messageKeyDown ? static_cast<std::intptr_t>(w) + 1000 : 0;
}

// The procedure that pluginProc hands messages on to. It must be set before a message can reach
// pluginProc, so the tests store it straight from replaceWindowProc.
WindowProc previousProc = nullptr;
std::uint32_t seenMessage = 0;

// Notes the message, then returns the chained procedure's result unchanged. A test can thus see
// both that this procedure ran and that the one beneath it answered.
std::intptr_t PLATFORM_WINAPI pluginProc(WindowHandle window, std::uint32_t message,
                                         std::uintptr_t w, std::intptr_t l) {
  seenMessage = message;
  return callWindowProc(previousProc, window, message, w, l);
}

TEST_F(DesktopTest, WindowProcedureIsReplacedAndChainedAndPutBack) {
  WindowHandle window = createVirtualWindow("host", Rect{0, 0, 320, 240}, styleOverlappedWindow);
  EXPECT_EQ(sendMessage(window, messageKeyDown, 5, 0), 0);  // default procedure
  EXPECT_EQ(replaceWindowProc(window, hostProc) != nullptr, true);
  // Replacing returns the procedure that was in place, here hostProc, which becomes the next link
  // of the chain.
  previousProc = replaceWindowProc(window, pluginProc);
  EXPECT_EQ(previousProc, &hostProc);
  EXPECT_EQ(sendMessage(window, messageKeyDown, 5, 0), 1005);
  EXPECT_EQ(seenMessage, messageKeyDown);
  EXPECT_EQ(replaceWindowProc(window, previousProc), &pluginProc);
  // Cleared so that the zero checked below proves pluginProc is out of the chain, while 1001
  // proves hostProc still answers.
  seenMessage = 0;
  EXPECT_EQ(sendMessage(window, messageKeyDown, 1, 0), 1001);
  EXPECT_EQ(seenMessage, 0u);
  EXPECT_EQ(replaceWindowProc(nullptr, hostProc), nullptr);
}

TEST_F(DesktopTest, WindowStateMenuRectangleAndUnknownHandles) {
  // Any non-null value will do, since the test only asks whether a menu is present.
  MenuHandle menu = reinterpret_cast<MenuHandle>(std::uintptr_t{0x77});
  WindowHandle window =
      createVirtualWindow("Emulator", Rect{10, 20, 650, 500}, styleOverlappedWindow, menu);
  EXPECT_TRUE(isWindow(window));
  EXPECT_TRUE(hasWindowMenu(window));
  EXPECT_TRUE(setWindowMenu(window, nullptr));
  EXPECT_FALSE(hasWindowMenu(window));
  setWindowStyle(window, styleCaption);
  EXPECT_EQ(getWindowStyle(window), styleCaption);
  // The call takes a position and a size, while the rectangle read back holds edges: top 6 and
  // height 265 give bottom 271.
  EXPECT_TRUE(moveWindow(window, 5, 6, 329, 265, true));
  Rect r;
  EXPECT_TRUE(getWindowRect(window, &r));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom, 6 + 265);
  // A caption and a fixed frame come off the client area.
  EXPECT_TRUE(getClientRect(window, &r));
  // The window's left edge of 5 does not appear in the sum, because client coordinates start at
  // the client area's own corner.
  EXPECT_EQ(r.right, 329 - 2 * systemMetric(metricFixedFrameWidth));
  EXPECT_EQ(r.bottom, 265 - 2 * systemMetric(metricFixedFrameHeight) -
                          systemMetric(metricCaptionHeight));
  // Room for three characters and the terminator. The title is cut to fit, and the returned length
  // leaves the terminator out.
  char title[4];
  EXPECT_EQ(getWindowTitle(window, title, sizeof title), 3);
  EXPECT_STREQ(title, "Emu");

  // Handle 0 is no window; a handle made up elsewhere is a default window.
  EXPECT_FALSE(getWindowRect(nullptr, &r));
  EXPECT_EQ(getWindowStyle(nullptr), 0u);
  WindowHandle foreign = reinterpret_cast<WindowHandle>(std::uintptr_t{0x5000});
  // The order matters here: the handle is unknown until its style is asked for, and that query
  // alone makes it count as a window afterwards.
  EXPECT_FALSE(isWindow(foreign));
  EXPECT_NE(getWindowStyle(foreign), 0u);
  EXPECT_TRUE(isWindow(foreign));
  EXPECT_NE(createVirtualWindow("x", Rect{}, 0), window);
}

// Time in 10 MHz ticks, moved by hand so that the timer results are exact.
std::uint64_t fakeTicks = 0;
std::uint64_t fakeClock() { return fakeTicks; }

TEST_F(DesktopTest, TimersRunAtTenMegahertzAndFollowTheTestClock) {
  std::uint64_t frequency = 0;
  EXPECT_TRUE(performanceFrequency(&frequency));
  EXPECT_EQ(frequency, 10'000'000u);
  std::uint64_t a = performanceCounter();
  std::uint64_t b = performanceCounter();
  EXPECT_GE(b, a);

  setTestClock(fakeClock);
  // A millisecond is 10,000 ticks and the fraction is dropped: 123,456,789 ticks give 12,345 ms,
  // and 10,000 more give 12,346.
  fakeTicks = 123'456'789;
  EXPECT_EQ(performanceCounter(), 123'456'789u);
  EXPECT_EQ(millisecondTimer(), 12'345u);
  fakeTicks += 10'000;
  EXPECT_EQ(millisecondTimer(), 12'346u);

  // Without the counter the frequency query fails and writes 0 over the old value, yet the
  // millisecond timer still follows the test clock.
  setPerformanceCounterPresent(false);
  EXPECT_FALSE(performanceFrequency(&frequency));
  EXPECT_EQ(frequency, 0u);
  EXPECT_EQ(millisecondTimer(), 12'346u);
  setTestClock(nullptr);
}

TEST_F(DesktopTest, DebugOutputClipboardAndShellAreRecorded) {
  debugOutput("line one\r\n");
  ASSERT_EQ(debugOutputLines().size(), 1u);
  EXPECT_EQ(debugOutputLines()[0], "line one\r\n");
  clearDebugOutputLines();
  EXPECT_TRUE(debugOutputLines().empty());
  EXPECT_TRUE(setClipboardText("report"));
  EXPECT_EQ(headless.clipboard, "report");
  // The results follow the ShellExecute convention: values above 32 mean success, and 2 means the
  // file was not found.
  EXPECT_EQ(shellOpen(nullptr, "/nonexistent/gpuKestrine.htm"), 2);
  EXPECT_GT(shellOpen(nullptr, "/"), 32);
}

// Declared by hand with C linkage. The symbol names carry no parameter types, so a signature that
// differs from the definition would still link; keep the two in step.
extern "C" std::intptr_t kestrineHeadlessSendMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t);
extern "C" int kestrineHeadlessBoxCount();
extern "C" int kestrineHeadlessBox(int, void**, const char**, const char**, std::uint32_t*);
extern "C" void kestrineHeadlessClearBoxes();

TEST_F(DesktopTest, HostHooksReachTheVirtualWindowAndTheBoxes) {
  // This handle was never created here, yet a procedure can be installed on it and gets the
  // messages sent through the hook.
  WindowHandle window = reinterpret_cast<WindowHandle>(std::uintptr_t{0x100});  // the host's
  previousProc = replaceWindowProc(window, pluginProc);
  seenMessage = 0;
  kestrineHeadlessSendMessage(window, messageKeyDown, 0x70, 1);
  EXPECT_EQ(seenMessage, messageKeyDown);

  messageBox(window, "text", "Title", boxOk | boxIconWarning);
  ASSERT_EQ(kestrineHeadlessBoxCount(), 1);
  void* owner = nullptr;
  const char* title = nullptr;
  const char* text = nullptr;
  std::uint32_t type = 0;
  ASSERT_EQ(kestrineHeadlessBox(0, &owner, &title, &text, &type), 1);
  EXPECT_EQ(owner, window);
  EXPECT_STREQ(title, "Title");
  EXPECT_STREQ(text, "text");
  EXPECT_EQ(type, boxOk | boxIconWarning);
  // With one box recorded only index 0 is valid; the index past the end and a negative one both
  // return 0.
  EXPECT_EQ(kestrineHeadlessBox(1, &owner, &title, &text, &type), 0);
  EXPECT_EQ(kestrineHeadlessBox(-1, &owner, &title, &text, &type), 0);
  kestrineHeadlessClearBoxes();
  EXPECT_EQ(kestrineHeadlessBoxCount(), 0);
}

// A small dialog: fills a list and a check box at initialisation, keeps the selection on
// "OK" (and ends with it), closes with 2 on "Cancel".
int chosen = -2;
// Returns 1 for the messages it handles and 0 for the others. The list is filled before an entry
// is selected, since a selection outside the entries is cleared.
std::intptr_t PLATFORM_WINAPI pickerProc(DialogHandle dialog, std::uint32_t message,
                                         std::uintptr_t w, std::intptr_t l) {
  if (message == messageInitDialog) {
    listClear(dialog, 1004, ListKind::dropDown);
    for (const char* entry : {"640x480", "800x600", "1024x768"})
      listAdd(dialog, 1004, ListKind::dropDown, entry);
    // The last argument of runModalDialog arrives here as l, so the caller chooses the entry
    // selected at the start.
    listSelect(dialog, 1004, ListKind::dropDown, static_cast<int>(l));
    checkItem(dialog, 1041, true);
    return 1;
  }
  if (message == messageCommand) {
    // The low 16 bits hold the item number, so the notification code must be masked off before
    // comparing.
    int item = static_cast<int>(w & 0xFFFF);
    if (item == itemOk) {
      chosen = listSelection(dialog, 1004, ListKind::dropDown);
      // The offset of 100 keeps an OK result apart from itemCancel: entry 2 ends the dialog with
      // 102.
      endDialog(dialog, 100 + chosen);
    } else if (item == itemCancel) {
      endDialog(dialog, itemCancel);
    }
    return 1;
  }
  return 0;
}

// Stands in for the user once the dialog is initialised. It checks what pickerProc set up, moves
// the selection from 1 to 2 and presses OK, which leads back into pickerProc and ends the dialog.
void pickTheLastEntry(DialogHandle dialog, int resourceId) {
  ASSERT_EQ(resourceId, 107);
  EXPECT_EQ(listCount(dialog, 1004, ListKind::dropDown), 3);
  EXPECT_EQ(listSelection(dialog, 1004, ListKind::dropDown), 1);
  EXPECT_TRUE(isItemChecked(dialog, 1041));
  listSelect(dialog, 1004, ListKind::dropDown, 2);
  sendDialogCommand(dialog, itemOk, notifyClicked);
}

TEST_F(DesktopTest, HeadlessDialogsRunTheirProcedureAgainstTheDriverOrAreCancelled) {
  WindowHandle owner = createVirtualWindow("host", Rect{0, 0, 320, 240}, styleOverlappedWindow);
  chosen = -2;
  EXPECT_EQ(runModalDialog(owner, 107, pickerProc, 1), itemCancel);  // nobody drives it
  // Still the starting value, which is neither an entry nor the -1 of an empty selection, so the
  // OK branch did not run.
  EXPECT_EQ(chosen, -2);
  setDialogDriver(pickTheLastEntry);
  EXPECT_EQ(runModalDialog(owner, 107, pickerProc, 1), 102);
  EXPECT_EQ(chosen, 2);
  // Both runs are listed, the cancelled one included.
  EXPECT_EQ(headless.dialogsShown, (std::vector<int>{107, 107}));
  EXPECT_EQ(headless.lastDialog.items[1004].entries.size(), 3u);
  EXPECT_EQ(runModalDialog(owner, 107, nullptr, 0), -1);
  // Out-of-range selections clear it, as the controls do.
  HeadlessDialog d;
  // The list functions also work on a dialog object that was never shown. With one entry, index 3
  // is out of range.
  listAdd(&d, 5, ListKind::listBox, "a");
  listSelect(&d, 5, ListKind::listBox, 3);
  EXPECT_EQ(listSelection(&d, 5, ListKind::listBox), -1);
  char text[4];
  setItemText(&d, 9, "123456");
  EXPECT_EQ(getItemText(&d, 9, text, sizeof text), 3);
  EXPECT_STREQ(text, "123");
}

}  // namespace
