// libglide3x.so exports every entry point by its plain name, and works when loaded at run
// time as the plugin's loader does it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "glide/glide3.h"

namespace {

TEST(SharedLibrary, ExportsEveryEntryPointByPlainName) {
  void* lib = dlopen(SOFTGLIDE_SO_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
#define SG_RESOLVE(fn, ret, params, bytes) EXPECT_NE(dlsym(lib, #fn), nullptr) << #fn;
  GLIDE3_CALLED_FUNCTIONS(SG_RESOLVE)
  GLIDE3_UNCALLED_FUNCTIONS(SG_RESOLVE)
  GLIDE3_OTHER_FUNCTIONS(SG_RESOLVE)
  GLIDE3_EXTENSION_FUNCTIONS(SG_RESOLVE)
#undef SG_RESOLVE
  auto init = reinterpret_cast<PFN_grGlideInit>(dlsym(lib, "grGlideInit"));
  auto get = reinterpret_cast<PFN_grGet>(dlsym(lib, "grGet"));
  auto shutdown = reinterpret_cast<PFN_grGlideShutdown>(dlsym(lib, "grGlideShutdown"));
  ASSERT_TRUE(init && get && shutdown);
  init();
  FxI32 boards = -1;
  EXPECT_EQ(get(GR_NUM_BOARDS, 4, &boards), 4u);
  EXPECT_GE(boards, 0);
  shutdown();
  dlclose(lib);
}

}  // namespace
