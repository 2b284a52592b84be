/*
 * Holds the fixed set of library extensions, built on the first call; lookups must use lower case
 * without the dot, since the comparison is exact.
 */
#include "Safety.h"

namespace sorv::Safety {

const std::unordered_set<std::string>& libraryPackages() {
    static const std::unordered_set<std::string> s = {
        "photoslibrary", "photolibrary", "migratedphotolibrary", "aplibrary", "musiclibrary", "tvlibrary",
        "imovielibrary", "fcpbundle",    "theater",              "logicx",    "band",         "lrcat",
        "lrdata",        "vmwarevm",     "pvm",                  "utm",       "sparsebundle"};
    return s;
}

} // namespace sorv::Safety
