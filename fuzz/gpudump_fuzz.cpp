// GPUDUMP files with any bytes: the reader keeps what it can, and the packets it kept are
// written out as a file that reads back to the same packets.
#include <cstdlib>
#include <string>
#include <vector>

#include "gpudump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  host::ParsedDump dump;
  std::string error;
  if (!host::parseDump(bytes, dump, error)) return 0;
  const std::vector<uint8_t> written = host::formatDump(dump.packets);
  host::ParsedDump again;
  if (!host::parseDump(written, again, error) || again.truncated) std::abort();
  if (again.packets.size() != dump.packets.size()) std::abort();
  for (size_t i = 0; i < dump.packets.size(); ++i)
    if (again.packets[i].type != dump.packets[i].type || again.packets[i].words != dump.packets[i].words)
      std::abort();
  return 0;
}
