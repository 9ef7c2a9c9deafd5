#ifdef _WIN32

#include "commons/native/default_endpoints.h"

// The adapter to the host DLL installs itself here once it exists; until then every command fails
// to be placed and no event arrives.
void installDefaultNativeEndpoints() {}

#endif
