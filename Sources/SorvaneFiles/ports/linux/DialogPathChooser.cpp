/*
 * Runs Qt's static file dialogs and turns the empty string they return on cancel into an absent
 * value.
 */
#include "ports/linux/DialogPathChooser.h"

#include <QFileDialog>

namespace sorv::app {

namespace {
std::optional<QString> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> DialogPathChooser::chooseFile() {
    // With DontResolveSymlinks a chosen link comes back as its own path, not its target's.
    return answer(
        QFileDialog::getOpenFileName(nullptr, {}, {}, {}, nullptr, QFileDialog::DontResolveSymlinks));
}

std::optional<QString> DialogPathChooser::chooseFolder() {
    return answer(QFileDialog::getExistingDirectory(
        nullptr, {}, {}, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
}

} // namespace sorv::app
