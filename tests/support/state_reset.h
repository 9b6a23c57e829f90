// Puts every state record of the plugin back to its value at library load, so that each
// test starts from the state a host sees after loading the library.
#pragma once

void resetAllState();
