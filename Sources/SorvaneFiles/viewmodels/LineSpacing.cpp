#include "viewmodels/LineSpacing.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace sorv::app {

void LineSpacing::apply(QQuickTextDocument* document, qreal pixels) {
    if (!document || !document->textDocument()) return;
    QTextDocument* doc = document->textDocument();
    QTextBlockFormat format;
    format.setLineHeight(pixels, QTextBlockFormat::LineDistanceHeight);
    // A format change makes the text item report a change of its text: blocks that have
    // the spacing already are left alone, so calling this from that report ends.
    QTextCursor cursor(doc);
    bool editing = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat has = block.blockFormat();
        if (has.lineHeightType() == QTextBlockFormat::LineDistanceHeight &&
            qFuzzyCompare(has.lineHeight(), pixels))
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    if (editing) cursor.endEditBlock();
}

} // namespace sorv::app
