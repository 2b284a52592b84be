/*
 * Asks the user for a folder, a rule file or an import choice, blocking in each call until the
 * dialog closes. Every dialog lives on the stack of its method, so the answer is read out before
 * the method returns. A dismissed file dialog gives an empty string and a dismissed import
 * question gives no value, which callers must test for.
 */
#include "ports/linux/QtDialogs.h"

#include "values/VisibleText.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorv::app {

namespace {

// The question names outside things (a rule file, setups): isolated from the text around
// them, with their invisible and bidirectional characters shown, as the window shows names.
QString shown(const QString& text) {
    if (text.isEmpty()) return text;
    const QByteArray utf8 = text.toUtf8();
    // The isolating marks go on after the text is made visible, since they would otherwise be
    // shown as characters themselves.
    return QChar(0x2068) +
           QString::fromStdString(visibleText(std::string_view(utf8.constData(), utf8.size()))) +
           QChar(0x2069);
}

} // namespace

QString QtDialogs::chooseFolder(const QString& prompt, const QString& message) {
    QFileDialog dialog(nullptr, message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    // Not the folder the program happened to start in.
    dialog.setDirectory(QDir::homePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtDialogs::chooseRuleFileToOpen() {
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Sorvane File rules (*.sorvrules *.json)"), QStringLiteral("JSON (*.json)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtDialogs::chooseRuleFileToSave(const QString& suggestedName) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user give a name that doesn't exist yet, which the mode for opening refuses.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

std::optional<int> QtDialogs::askRuleImport(const RuleImportQuestion& question) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Sorvane File"));
    auto* layout = new QVBoxLayout(&dialog);
    // The texts carry file and setup names: never read as markup.
    auto* message = new QLabel(shown(question.message));
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    auto* informative = new QLabel(shown(question.informative));
    informative->setTextFormat(Qt::PlainText);
    informative->setWordWrap(true);
    auto* choices = new QComboBox;
    for (const QString& choice : question.choices)
        choices->addItem(shown(choice));
    // Must follow the filling of the list: set on an empty one, an index of 2 would be lost and
    // the first choice selected instead.
    choices->setCurrentIndex(question.preselected);
    choices->setFixedSize(260, 26);
    auto* buttons = new QDialogButtonBox;
    QPushButton* accept = buttons->addButton(question.accept, QDialogButtonBox::AcceptRole);
    buttons->addButton(question.cancel, QDialogButtonBox::RejectRole);
    accept->setDefault(true);
    // The button box only signals which role was pressed; these connections are what close the
    // dialog and set the result read below.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Adding the widgets to the layout makes them children of the dialog, which deletes them when
    // it goes out of scope.
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(choices);
    layout->addWidget(buttons);
    // Cancelling must stay apart from the first choice, whose index is 0.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return choices->currentIndex();
}

} // namespace sorv::app
