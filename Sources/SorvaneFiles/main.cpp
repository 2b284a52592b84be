/*
 * Hands the command line to `runApp` and returns its exit code.
 */
#include "app/AppMain.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SorvanePlugin)

int main(int argc, char** argv) {
    return sorv::app::runApp(argc, argv);
}
