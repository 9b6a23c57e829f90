// A library named glide2x.dll (libglide2x.so on Linux) that exports nothing: enough for the
// plugin's probe, which only asks whether a Glide 2 driver can be loaded.
#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#else
int glide2xStandIn = 0;
#endif
