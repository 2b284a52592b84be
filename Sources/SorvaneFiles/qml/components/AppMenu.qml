pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A menu as wide as its widest entry (an entry such as the undo title can be long).
Menu {
    id: root

    width: {
        let widest = 0
        for (let i = 0; i < root.count; ++i) {
            const entry = root.itemAt(i)
            if (entry) widest = Math.max(widest, entry.implicitWidth)
        }
        return Math.max(root.implicitWidth, widest + root.leftPadding + root.rightPadding)
    }
}
