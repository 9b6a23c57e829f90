/*
 * Prepares a zeroed, version-stamped freeze record and accepts it only when GPUfreeze returns 1.
 */
#include "records.h"

namespace host {

bool saveFreeze(PluginApi& api, std::vector<std::uint8_t>& record) {
  record.assign(kFreezeBytes, 0);
  record[kFreezeVersionOffset] = kFreezeVersion;
  return api.GPUfreeze(kFreezeSave, record.data()) == 1;
}

}  // namespace host
