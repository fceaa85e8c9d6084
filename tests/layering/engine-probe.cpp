// Compiled as an engine-free store source is, by the layering tests: there the engine's own library
// header declares nothing, so a call into the engine does not compile.
#include <sqlite3.h>

const char* probe() { return sqlite3_libversion(); }
