// Compiled on the store layer's include path alone, by the layering tests: what it includes must
// be reachable from there, or the build of this file fails.
#include PROBE_INCLUDE
