// The plugin in a fresh, empty current folder (the emulator's folder, where SNAP is made
// and where the hosts' plugin folders lie), with Glide from the recorder, or softglide after
// useSoftglide().
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_fixture.h"
#include "softglide.h"
#include "support/softglide_binding.h"

class ToolFixture : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    sgReset();
    char pattern[] = "/tmp/kestrine-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    HostFixture::TearDown();
    sgReset();
  }

  void useSoftglide() { setGlideProvider(&softglideProvider()); }

  // GPUinit and GPUopen on the given softglide card model.
  void open(int model = SG_CARD_VOODOO3) {
    useSoftglide();
    ASSERT_EQ(sgSelectCard(model, 0, 1), 1);
    ASSERT_EQ(gpuInit(), 0);
    ASSERT_EQ(gpuOpen(window), 0);
  }

  static std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }
  static void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << "x"; }

  std::filesystem::path folder;
  std::filesystem::path previous;
};
