// The user guide installed beside the plugin: plain HTML with nothing fetched from elsewhere,
// and a word on every setting, hotkey and test message the plugin shows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "host/lifecycle.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

namespace {

std::string guide() {
  std::ifstream in(KESTRINE_GUIDE_PATH, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Guide, InstalledBesideThePluginAndSelfContained) {
  const std::string g = guide();
  ASSERT_GT(g.size(), 1000u) << KESTRINE_GUIDE_PATH;
  EXPECT_EQ(g.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(g.find("</html>"), std::string::npos);
  // Nothing loaded from elsewhere: no images, scripts, frames or style sheets, and links
  // only within the page.
  for (const char* tag : {"<img", "<script", "<iframe", "<link", "<object", "<embed", "@import", "url("})
    EXPECT_EQ(g.find(tag), std::string::npos) << tag;
  const std::regex href("href=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(g.begin(), g.end(), href); m != std::sregex_iterator(); ++m)
    EXPECT_EQ((*m)[1].str().rfind("#", 0), 0u) << (*m)[1];
  for (unsigned char c : g) EXPECT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 0x20 && c < 0x7F));
}

// The labels appear as HTML writes them (the superscript three as an entity).
std::string html(std::string text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == 0xB3) out += "&sup3;";
    else if (c == 0xB2) out += "&sup2;";
    else out.push_back(static_cast<char>(c));
  }
  return out;
}

TEST(Guide, CoversEverySettingKeyAndMessage) {
  const std::string g = guide();
  for (int n = 1; n < kSettingsItemCount; ++n) {
    const SettingsItem& item = settingsItem(n);
    EXPECT_NE(g.find(std::string("<td>") + item.label + "</td>"), std::string::npos) << item.label;
    for (uint32_t v = 0; v < item.valueCount; ++v)
      EXPECT_NE(g.find(item.values[v]), std::string::npos) << item.label << ": " << item.values[v];
  }
  for (const char* text : {"Emulate MASK Bit", "Enable Dynamic Caching", "Custom Frame Rate Limit",
                           "Set Default", "Copy Info", "Stored Configuration", "3dfx Card"})
    EXPECT_NE(g.find(text), std::string::npos) << text;
  for (int k = kKeyMenuScroll; k < kHotkeyCount; ++k)
    EXPECT_NE(g.find(hotkeyLabels[k]), std::string::npos) << hotkeyLabels[k];
  EXPECT_NE(g.find(hotkeyLabels[kKeyEnableHotKeys]), std::string::npos);
  // The test messages, line by line.
  for (const char* message : {kTestOkText, kTestGlide2Text, kTestNoGlideText}) {
    std::string m = message;
    for (size_t start = 0, end; start < m.size(); start = end + 1) {
      end = m.find('\n', start);
      if (end == std::string::npos) end = m.size();
      const std::string line = html(m.substr(start, end - start));
      if (line.find("README") != std::string::npos) continue;  // "Please read the supplied README file"
      EXPECT_NE(g.find(line), std::string::npos) << line;
    }
  }
  EXPECT_NE(g.find("SNAP\\PSGLD001.bmp"), std::string::npos);
}

}  // namespace
