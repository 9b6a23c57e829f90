// Exported functions of the plugin library (filled in by the lifecycle work).
