/*
 * Decides whether Return belongs to the focused item by walking its parent chain, then works the
 * button through Qt's meta-object system, so a type needs no more than a `clicked()` signal to
 * count.
 */
#include "viewmodels/SheetKeys.h"

#include <QQuickItem>

namespace sorv::app {

bool SheetKeys::pressFocused(QQuickItem* focus, QQuickItem* within) {
    if (!focus || !within || focus == within) return false;
    bool inside = false;
    for (const QQuickItem* p = focus->parentItem(); p && !inside; p = p->parentItem())
        inside = p == within;
    if (!inside) return false;
    if (focus->metaObject()->indexOfSignal("clicked()") < 0) return false;
    if (!focus->isEnabled() || !focus->isVisible()) return true;
    if (focus->property("checkable").toBool()) {
        // In Qt Quick Controls `toggle()` changes the state without emitting `toggled`, hence the
        // separate call below; an item without that method has its `checked` property flipped
        // instead.
        if (!QMetaObject::invokeMethod(focus, "toggle"))
            focus->setProperty("checked", !focus->property("checked").toBool());
        QMetaObject::invokeMethod(focus, "toggled");
    }
    QMetaObject::invokeMethod(focus, "clicked");
    return true;
}

} // namespace sorv::app
