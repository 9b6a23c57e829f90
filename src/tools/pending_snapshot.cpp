// Empty body of the snapshot until it is built.
#include "tools/snapshot.h"

void takeSnapshot(int32_t) {}
