#include "Guard.h"

namespace sorv::Guard {

const std::unordered_set<std::string>& packageExtensions() {
    static const std::unordered_set<std::string> s = {
        "app",       "framework", "bundle",      "plugin",      "kext",       "xpc",      "appex",
        "qlgenerator", "mdimporter", "prefpane", "saver",       "component",  "vst",      "vst3",
        "au",        "dext",      "systemextension", "driver",  "lproj",      "nib",      "storyboardc",
        "xcodeproj", "xcworkspace", "xcarchive", "playground",  "docset",     "wdgt",     "workflow",
        "action"};
    return s;
}

} // namespace sorv::Guard
