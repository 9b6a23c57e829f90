// Settings files with any bytes: whatever is read is written back in a form that reads back
// the same, so a save never changes what the next start sees.
#include <cstdlib>
#include <string>

#include "platform/posix/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::RegistryHive hive;
  platform::parseRegedit(text, hive);
  const std::string once = platform::formatRegedit(hive);
  platform::RegistryHive again;
  platform::parseRegedit(once, again);
  if (platform::formatRegedit(again) != once) std::abort();
  return 0;
}
