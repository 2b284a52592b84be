#pragma once
// What the preview sheet shows and does, for the one preview it was made for (the sheet
// is made anew for every preview id, so its view state starts afresh with each): the
// header's title and second line, the content's state and its placeholder, the footer's
// buttons, the rows of the list (`rows`, with the sheet's collapsed groups and lists
// shown whole), and the commands: Cancel or Close, Tidy with its Trash question, "Try
// Again", "Grant Access…", "Save as a Folder Setup" and the item menu.
//
// Approving closes the preview at once and starts the tidy 0.35 s later; the wait is
// held by the app model (the timer's context), with its own copies of the plan, title
// and trigger, so the sheet going away with the preview cannot drop the tidy.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "model/PlanItemsModel.h"
#include "model/PreviewState.h"

namespace sorv::app {

class AppModel;

namespace previewtext {

/// The header's line for a plan: "2 of 5 items will be tidied · 1 to the Trash · …".
QString summary(int included, int total, int destructive, int unmatched, int alreadyInPlace, int skipped);
/// The "Already tidy" placeholder's text.
QString alreadyTidy(int unmatched);
/// "Tidy 3 Items", "Tidy 1 Item", "Tidy 5 (2 to Trash)".
QString tidyTitle(int included, int destructive);
/// "Move 2 items to the Trash?"
QString trashQuestion(int destructive);
/// An item Quick Look must not hand to its default application (it could run it): a
/// program, script, launcher or anything with an execute bit. Folders are opened.
bool mayRun(const QString& path);

} // namespace previewtext

class PreviewSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(sorv::app::PreviewState* preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(sorv::app::PlanItemsModel* rows READ rows CONSTANT)
    /// "looking", "failed", "needsAccess", "empty" or "planned".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY previewChanged)
    /// The header's second line; empty when the preview failed.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY countsChanged)
    Q_PROPERTY(QString placeholderSymbol READ placeholderSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString placeholderTitle READ placeholderTitle NOTIFY stateChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY stateChanged)
    /// "Cancel" while the Tidy button shows, else "Close".
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY countsChanged)
    Q_PROPERTY(bool showTidy READ showTidy NOTIFY countsChanged)
    Q_PROPERTY(QString tidyTitle READ tidyTitle NOTIFY countsChanged)
    /// Some included items go to the Trash: the button is red and asks first.
    Q_PROPERTY(bool tidyDestructive READ tidyDestructive NOTIFY countsChanged)
    /// Return presses Tidy: not for a preview asked for from outside the app.
    Q_PROPERTY(bool tidyOnReturn READ tidyOnReturn NOTIFY previewChanged)
    Q_PROPERTY(QString trashQuestion READ trashQuestion NOTIFY countsChanged)
    Q_PROPERTY(bool showSaveAsSetup READ showSaveAsSetup NOTIFY temporaryChanged)

  public:
    explicit PreviewSheetModel(QObject* parent = nullptr);
    explicit PreviewSheetModel(AppModel& model, QObject* parent = nullptr);

    PreviewState* preview() const { return m_preview; }
    void setPreview(PreviewState* preview);
    PlanItemsModel* rows() const { return m_rows; }
    QString state() const;
    QString title() const;
    QString subtitle() const;
    QString placeholderSymbol() const;
    QString placeholderTitle() const;
    QString placeholderText() const;
    QString cancelTitle() const;
    bool showTidy() const;
    QString tidyTitle() const;
    bool tidyDestructive() const;
    bool tidyOnReturn() const;
    QString trashQuestion() const;
    bool showSaveAsSetup() const;

    /// Cancel or Close: the preview closes, nothing else happens.
    Q_INVOKABLE void cancel();
    /// Approves the plan as it stands: closes the preview, tidies 0.35 s later.
    Q_INVOKABLE void go();
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void grantAccess();
    Q_INVOKABLE void saveAsSetup();
    /// The item menu's commands, by the item's place in the plan.
    Q_INVOKABLE void reveal(int item);
    Q_INVOKABLE void quickLook(int item);
    Q_INVOKABLE void alwaysLeaveAlone(int item);

  signals:
    void previewChanged();
    void stateChanged();
    void countsChanged();
    void temporaryChanged();

  private:
    QString itemPath(int item) const;

    AppModel& m_model;
    QPointer<PreviewState> m_preview;
    PlanItemsModel* m_rows;
};

} // namespace sorv::app
