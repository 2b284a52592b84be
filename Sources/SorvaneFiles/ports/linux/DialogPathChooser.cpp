#include "ports/linux/DialogPathChooser.h"

#include <QFileDialog>

namespace sorv::app {

namespace {
PathChooser* g_override = nullptr;

std::optional<QString> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> DialogPathChooser::chooseFile() {
    return answer(
        QFileDialog::getOpenFileName(nullptr, {}, {}, {}, nullptr, QFileDialog::DontResolveSymlinks));
}

std::optional<QString> DialogPathChooser::chooseFolder() {
    return answer(QFileDialog::getExistingDirectory(
        nullptr, {}, {}, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

PathChooser& PathChooser::shared() {
    static DialogPathChooser desktop;
    return g_override ? *g_override : desktop;
}

void PathChooser::setShared(PathChooser* chooser) {
    g_override = chooser;
}

} // namespace sorv::app
