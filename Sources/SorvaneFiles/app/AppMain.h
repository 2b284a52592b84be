#pragma once
// The desktop app's whole run, called by its main(): one instance per user, fonts, the
// windows, the tray icon, then the event loop. Gives the exit status.

namespace sorv::app {

int runApp(int argc, char** argv);

} // namespace sorv::app
