#include "viewmodels/LineSpacing.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace sorv::app {

void LineSpacing::apply(QQuickTextDocument* document, qreal pixels) {
    if (!document || !document->textDocument()) return;
    QTextDocument* doc = document->textDocument();
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(pixels, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
}

} // namespace sorv::app
