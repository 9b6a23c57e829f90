#include "support/state_reset.h"

// One line per subsystem record: `record = RecordType{};` (add yours here).
void resetAllState() {
}
