// Under Wine: snapshots of softglide's front buffer into real files (the BMP field by field
// and pixel by pixel, the report beside it, the numbering), and the system report from the
// real system, registry and files, also for a host named like ePSXe.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glide/glide_binding.h"
#include "host/lifecycle.h"
#include "render/render_context.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"
#include "tools/snapshot.h"
#include "tools/system_report.h"

namespace {

// A file that cannot be opened gives an empty vector, which the callers' size or content checks
// then report. Binary mode keeps the CR LF pairs of the report intact.
std::vector<unsigned char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
// The caller must ensure that four bytes exist from `at`. The top byte is widened before its shift
// because 0x80 or more shifted by 24 does not fit a signed int.
uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
// One byte is enough to make a snapshot number count as taken.
void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }
bool exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Message boxes are answered with OK as they appear; their titles are kept.
std::vector<std::string> boxTitles;
// The hook procedure has no context argument, so its handle and the collected titles are kept at
// namespace scope.
HHOOK boxHook = nullptr;
// As a WH_CBT hook this runs when a window of the hooked thread is about to be activated, with the
// window's handle in `w`.
LRESULT CALLBACK answerBoxes(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(w);
    char cls[16] = {};
    ::GetClassNameA(box, cls, sizeof cls);
    // "#32770" is the system's class for dialogs, message boxes included. OK is posted rather than
    // sent, so that the box handles it in its own message loop once it is up.
    if (std::strcmp(cls, "#32770") == 0) {
      char title[128] = {};
      ::GetWindowTextA(box, title, sizeof title);
      boxTitles.push_back(title);
      ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
  }
  // The chain's result is passed on, since a nonzero value here would prevent the activation.
  return ::CallNextHookEx(boxHook, code, w, l);
}

std::string ownPath() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// A real host window, the plugin opened on softglide, in a fresh current folder.
class ToolsWine : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    // The plugin's default settings (640 x 480 among them), whatever earlier runs in this
    // prefix saved.
    std::system("reg delete \"HKCU\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine\" /f >nul 2>&1");
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    // Wine reuses process numbers: the clock makes the folder new.
    bool made = false;
    // CreateDirectoryA fails on an existing folder, so each attempt builds a new name from the
    // clock and the run counter until one is really created.
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      folder = std::string(temp) + "kestrine-tools-" + std::to_string(::GetTickCount()) + "-" +
               std::to_string(++runs);
      made = ::CreateDirectoryA(folder.c_str(), nullptr) != 0;
    }
    ASSERT_TRUE(made);
    ::GetCurrentDirectoryA(sizeof temp, temp);
    // The old current folder is kept for TearDown. Snapshots go to the relative folder SNAP, so
    // moving into a new folder makes each test's numbering start at 001.
    previous = temp;
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str()));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrineToolsTest";
    ::RegisterClassA(&wc);
    window = ::CreateWindowExA(0, wc.lpszClassName, "Emulator", WS_OVERLAPPEDWINDOW, 10, 20, 400, 300,
                               nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Tests leave the plugin open. It is shut down before its window is destroyed, and only if
    // gpuInit got far enough to mark it initialised.
    if (lifecycle.initialised) gpuShutdown();
    if (window) ::DestroyWindow(window);
    ::SetCurrentDirectoryA(previous.c_str());
    // The current folder has been restored by now, because Windows does not remove a folder that
    // is some process's current one.
    std::string command = "cmd /c rmdir /s /q \"" + folder + "\"";
    std::system(command.c_str());
    resetAllState();
  }
  // The provider and the card must be in place before gpuInit, which starts the plugin on them.
  // The model decides whether pixels are 16 or 32 bits wide.
  void open(int model = SG_CARD_VOODOO3) {
    setGlideProvider(&softglideProvider());
    ASSERT_EQ(sgSelectCard(model, 0, 1), 1);
    ASSERT_EQ(gpuInit(), 0);
    ASSERT_EQ(gpuOpen(window), 0);
  }
  // Raw values straight into the front buffer: a different colour in every row and column.
  void paintFront() {
    SgBufferView view;
    ASSERT_EQ(sgGetBuffer(SG_BUFFER_FRONT, &view), 1);
    // The view offers its pixels as const; the cast lets the test write directly into the front
    // buffer, past all drawing code.
    auto* base = static_cast<unsigned char*>(const_cast<void*>(view.pixels));
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x) {
        // Rows are stepped by the stride, which may be larger than width times pixel size.
        unsigned char* at = base + size_t(y) * view.strideBytes + size_t(x) * view.bytesPerPixel;
        if (view.bytesPerPixel == 2) {
          // RGB565 with red from x, green from y and blue from both: at (3, 5) that is 0x1800 |
          // 0x00A0 | 6 = 0x18A6. Shifted, flipped or swapped pictures therefore differ.
          uint16_t p = uint16_t((x & 31) << 11 | (y & 63) << 5 | ((x ^ y) & 31));
          // The formula would give black here; pure red lets one pixel prove both the corner and
          // the byte order.
          if (x == 0 && y == 0) p = 0xF800;
          std::memcpy(at, &p, 2);
        } else {
          uint32_t p = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
          std::memcpy(at, &p, 4);
        }
      }
  }
  // Compares the file with the front buffer as it is now, so nothing may be drawn between the
  // snapshot and this call.
  void expectPicture(const std::string& path) {
    const int w = renderContext.screenWidth, h = renderContext.screenHeight;
    const std::vector<unsigned char> b = readBytes(path);
    // 54 bytes of headers, three bytes per pixel and two closing bytes: 640 x 480 gives 921600 +
    // 56 = 921656. Rows carry no padding.
    ASSERT_EQ(b.size(), size_t(w) * h * 3 + 56);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 6), 0u);
    // The pixels start after the 14-byte file header and the 40-byte information header.
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), uint32_t(w));
    // A positive height means that rows are stored from the bottom up.
    EXPECT_EQ(le32(b, 22), uint32_t(h));
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), 0u);
    EXPECT_EQ(le32(b, 38), 2834u);
    EXPECT_EQ(le32(b, 42), 2834u);
    EXPECT_EQ(le32(b, 46), 0u);
    EXPECT_EQ(le32(b, 50), 0u);
    // The OR is zero only if both closing bytes are.
    EXPECT_EQ(b[b.size() - 2] | b[b.size() - 1], 0);
    // Stops after five differences, so that a wholly wrong picture does not flood the log.
    int wrong = 0;
    for (int row = 0; row < h && wrong < 5; ++row)
      for (int x = 0; x < w && wrong < 5; ++x) {
        // File row 0 is the lowest screen row, 479 for a height of 480. The mask drops everything
        // above the 24 colour bits.
        const uint32_t c = sgReadPixel(SG_BUFFER_FRONT, x, h - 1 - row) & 0xFFFFFF;
        const size_t at = 54 + (size_t(row) * w + x) * 3;
        // Each pixel is stored blue, green, red.
        const uint32_t got = b[at + 2] << 16 | b[at + 1] << 8 | b[at];
        if (got != c) {
          ADD_FAILURE() << "pixel " << x << "," << h - 1 - row << ": " << std::hex << got << " != " << c;
          ++wrong;
        }
      }
  }

  static inline int runs = 0;
  std::string folder;
  std::string previous;
  HWND window = nullptr;
};

TEST_F(ToolsWine, SnapshotFilesAndNumbering) {
  open();
  paintFront();
  takeSnapshot(0);
  expectPicture("SNAP\\PSGLD001.bmp");
  const std::vector<unsigned char> bmp = readBytes("SNAP\\PSGLD001.bmp");
  // Screen (0, 0), pure red in RGB565, starts the last stored row.
  const size_t topLeft = 54 + size_t(479) * 640 * 3;
  // Read in file order, red is 00 00 FF. The offset is 54 + 479 * 1920 = 919734, worked out by
  // hand so that this check does not lean on expectPicture.
  EXPECT_EQ(bmp[topLeft] << 16 | bmp[topLeft + 1] << 8 | bmp[topLeft + 2], 0x0000FF);
  const std::vector<unsigned char> text = readBytes("SNAP\\PSGLD001.txt");
  ASSERT_NE(systemReportText(), nullptr);
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string(systemReportText()) + configSectionText());

  touch("SNAP\\PSGLD002.bmp");
  touch("SNAP\\PSGLD003.bmp");
  // 001 to 003 are taken, so 004 is next. Once 002 is deleted it is used again: the lowest free
  // number wins, not the one after the highest.
  takeSnapshot(0);
  expectPicture("SNAP\\PSGLD004.bmp");
  EXPECT_TRUE(exists("SNAP\\PSGLD004.txt"));
  ::DeleteFileA("SNAP\\PSGLD002.bmp");
  takeSnapshot(0);
  expectPicture("SNAP\\PSGLD002.bmp");
}

TEST_F(ToolsWine, SnapshotIn32BitPixels) {
  open(SG_CARD_VOODOO5);
  // Without this check a 16-bit mode would pass unnoticed. The file is 24-bit either way, so
  // expectPicture serves both.
  ASSERT_TRUE(renderContext.pixelFormat32);
  paintFront();
  takeSnapshot(0);
  expectPicture("SNAP\\PSGLD001.bmp");
}

// Run by snapshot_readonly.sh in a folder whose SNAP nobody may write into.
TEST_F(ToolsWine, DISABLED_SnapshotIntoReadOnlyFolder) {
  const char* snap = std::getenv("KESTRINE_READONLY_SNAP");
  ASSERT_NE(snap, nullptr);
  ASSERT_TRUE(::SetCurrentDirectoryA(snap));
  open();
  takeSnapshot(0);
  WIN32_FIND_DATAA found;
  // The pattern has no extension, so a leftover report would be found as well as a picture.
  HANDLE search = ::FindFirstFileA("SNAP\\PSGLD*", &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
  ::SetCurrentDirectoryA(folder.c_str());
}

TEST_F(ToolsWine, ReportFromTheSystem) {
  open();
  const std::string r = systemReportText();
  // Wine reports an NT system with DirectDraw.
  EXPECT_NE(r.find("\r\n  OS        : "), std::string::npos);
  EXPECT_EQ(r.find("  OS        : Unknown"), std::string::npos) << r;
  EXPECT_NE(r.find("\r\n  DirectX   : DirectX "), std::string::npos) << r;
  EXPECT_NE(r.find("Mhz ("), std::string::npos);
  EXPECT_NE(r.find(" off) ("), std::string::npos);
  EXPECT_NE(r.find("kb L2 (on-chip)\r\n  Memory    : "), std::string::npos);
  std::string exe = ownPath();
  // The report shows at most the first 90 characters of the path, so the expected text is cut the
  // same way.
  if (exe.size() > 90) exe.resize(90);
  EXPECT_NE(r.find("\r\nCore Emulator\r\n" + exe + "\r\n            : "), std::string::npos) << r;
  // The plugin table belongs to a host called ePSXe, which this program is not; HostNamedEpsxe
  // covers it.
  EXPECT_EQ(r.find("| Type |"), std::string::npos);
  EXPECT_LE(r.size(), kReportTextLimit);

  // "Copy Info" on the real clipboard, and its box.
  boxHook = ::SetWindowsHookExA(WH_CBT, answerBoxes, nullptr, ::GetCurrentThreadId());
  buildConfigSection();
  // The call shows a message box, so the hook has to be installed beforehand to answer it.
  copyReportToClipboard(nullptr);
  ::UnhookWindowsHookEx(boxHook);
  ASSERT_EQ(boxTitles.size(), 1u);
  EXPECT_EQ(boxTitles[0], "Zarvo's Copy Info");
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE data = ::GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  const std::string clip = static_cast<const char*>(::GlobalLock(data));
  ::GlobalUnlock(data);
  ::CloseClipboard();
  EXPECT_EQ(clip, r + configSectionText());
}

// The child run of HostNamedEpsxe: the report of a program called ePSXe.exe into a file.
TEST_F(ToolsWine, DISABLED_WriteReport) {
  // This run's SetUp has moved to a fresh folder of its own, so the bios and plugins folders made
  // by the parent are not in the current one.
  open();
  std::ofstream(std::getenv("KESTRINE_REPORT_OUT"), std::ios::binary) << systemReportText();
}

TEST_F(ToolsWine, HostNamedEpsxe) {
  // The value lengths below count the closing zero, 13 for "scph1001.bin". spuGone.dll is never
  // created, to get the "Plugin Not Found" row.
  const char* config = "Software\\ePSXe\\Config";
  HKEY key;
  ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, config, &key), ERROR_SUCCESS);
  ::RegSetValueExA(key, "BIOS", 0, REG_SZ, reinterpret_cast<const BYTE*>("scph1001.bin"), 13);
  ::RegSetValueExA(key, "VideoPlugin", 0, REG_SZ, reinterpret_cast<const BYTE*>("gpuTest.dll"), 12);
  ::RegSetValueExA(key, "SoundPlugin", 0, REG_SZ, reinterpret_cast<const BYTE*>("spuGone.dll"), 12);
  ::RegCloseKey(key);
  ::CreateDirectoryA("bios", nullptr);
  ::CreateDirectoryA("plugins", nullptr);
  touch("bios\\scph1001.bin");
  // The plugins folder holds a real plugin library: its PSEgetLibVersion answers.
  char plugin[MAX_PATH] = {};
  ::GetModuleFileNameA(::GetModuleHandleA(nullptr), plugin, sizeof plugin);
  // The plugin library is located relative to the test executable, so this depends on the layout
  // of the build tree.
  const std::string here = std::string(plugin).substr(0, std::string(plugin).find_last_of('\\'));
  const std::string built = here + "\\..\\src\\gpuKestrine.dll";
  ASSERT_TRUE(::CopyFileA(built.c_str(), "plugins\\gpuTest.dll", FALSE)) << built;
  // The report goes by the name of the running program, so a copy of this test under that name
  // plays the host.
  ASSERT_TRUE(::CopyFileA(ownPath().c_str(), "ePSXe.exe", FALSE));

  // The path is absolute because the child changes its current folder before it writes.
  const std::string out = folder + "\\report.txt";
  ::SetEnvironmentVariableA("KESTRINE_REPORT_OUT", out.c_str());
  std::string command = "\"" + folder + "\\ePSXe.exe\" --gtest_also_run_disabled_tests "
                        "--gtest_filter=ToolsWine.DISABLED_WriteReport";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // The command line must be a writable buffer, hence data(). A null environment makes the child
  // inherit KESTRINE_REPORT_OUT, set just above.
  ASSERT_TRUE(::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &si, &pi));
  ::WaitForSingleObject(pi.hProcess, 60000);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, config);

  // If the child wrote nothing, the text is empty and the first search below fails.
  const std::vector<unsigned char> bytes = readBytes(out);
  const std::string r(bytes.begin(), bytes.end());
  EXPECT_NE(r.find("\r\n  ePSXe     : " + folder + "\\ePSXe.exe\r\n            : "), std::string::npos) << r;
  EXPECT_NE(r.find("| Type |         Name         | Version |       Date       |\r\n"), std::string::npos) << r;
  EXPECT_NE(r.find("| BIOS | scph1001.bin         |         | "), std::string::npos) << r;
  EXPECT_NE(r.find("| GPU  | gpuTest.dll          |  1.31   | "), std::string::npos) << r;
  EXPECT_NE(r.find("| SPU  | spuGone.dll          |  0.0    | Plugin Not Found |\r\n"), std::string::npos) << r;
  // No CD plugin was entered in the registry key, so the table must not have a row for one.
  EXPECT_EQ(r.find("| CDR "), std::string::npos);
}

}  // namespace
