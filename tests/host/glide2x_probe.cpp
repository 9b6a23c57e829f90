// Stands in for a Glide 2 driver beside the plugin: GPUtest only checks that a library of
// that name loads.
extern "C" int glide2xProbeMarker() { return 2; }
