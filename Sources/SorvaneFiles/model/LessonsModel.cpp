/*
 * Answers views' questions about each lesson by turning its fields into Qt types. The rows live in
 * the base class, whose assign, upsert and removeId change them; the methods here only read.
 */
#include "model/LessonsModel.h"

#include "model/Formatting.h"

namespace sorv::app {

QVariant LessonsModel::data(const QModelIndex& index, int role) const {
    // The base class's at does no bounds check, so a bad index has to be turned away first.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Lesson& l = at(index);
    switch (role) {
    case LessonIdRole:
        return QString::fromStdString(l.id.text());
    case Qt::DisplayRole:
    case SummaryRole:
        return QString::fromStdString(l.summary());
    case BecauseRole:
        return QString::fromStdString(l.because);
    case CreatedRole:
        return fmt::toQDateTime(l.created);
    case ProfileIdRole:
        return l.profileID ? QString::fromStdString(l.profileID->text()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> LessonsModel::roleNames() const {
    return {{LessonIdRole, "lessonId"},
            {SummaryRole, "summary"},
            {BecauseRole, "because"},
            {CreatedRole, "created"},
            {ProfileIdRole, "profileId"}};
}

} // namespace sorv::app
