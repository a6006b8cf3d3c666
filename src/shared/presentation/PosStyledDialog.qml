import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The frame of the terminal's dialogs: a coloured header, the content inside the padding
// (scrolling when `scrollable`), and the actions in a bar aligned to the end. Without actions
// there is no bar.
PosModalDialog {
    id: dialog

    property string icon
    property string title
    property string subtitle
    property color accentColor: PosTheme.primary
    property real bodyPadding: 18
    property bool scrollable: false
    // The one view inside the frame; it takes the frame's width, and the remaining height unless
    // the content scrolls.
    default property Item content
    property alias actions: actionRow.data
    // The item keepInView holds in view; none once staff scroll.
    property Item keptInView: null

    maxWidth: 520

    // Scrolls the content the least that brings `item` (inside the content) whole into view,
    // its top when it is taller than the view.
    function reveal(item) {
        if (!dialog.scrollable || !dialog.content || !item || !item.visible)
            return
        // A layout places its children when it polishes: from the outside in, so that each
        // places the next at its final size.
        const chain = []
        for (let each = item.parent; each && each !== body; each = each.parent)
            chain.unshift(each)
        for (const each of chain)
            each.ensurePolished()
        const top = item.mapToItem(body, 0, 0).y + body.y
        scroller.contentY = PosKit.revealedContentY(scroller.contentY, scroller.height,
                                                    scroller.contentHeight, top - 8,
                                                    top + item.height + 8)
    }

    // Brings `item` whole into view and keeps it there while the content still settles around
    // it (a text that wraps late, a row that grows), until staff scroll the content themselves.
    function keepInView(item) {
        keptInView = item
        reveal(item)
    }

    onContentChanged: {
        if (!content)
            return
        content.parent = body
        content.width = Qt.binding(() => body.width)
        if (!scrollable)
            content.height = Qt.binding(() => body.height)
    }

    contentItem: ColumnLayout {
        spacing: 0

        PosDialogHeader {
            Layout.fillWidth: true
            icon: dialog.icon
            title: dialog.title
            subtitle: dialog.subtitle
            color: dialog.accentColor
            onCloseRequested: dialog.session.dismiss()
        }

        Flickable {
            id: scroller
            objectName: "pos-dialog-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            implicitHeight: contentHeight
            contentWidth: width
            contentHeight: (dialog.content ? dialog.content.implicitHeight : 0) + 2 * dialog.bodyPadding
            interactive: dialog.scrollable && contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentHeightChanged: {
                if (dialog.keptInView)
                    Qt.callLater(dialog.reveal, dialog.keptInView)
            }
            onHeightChanged: {
                if (dialog.keptInView)
                    Qt.callLater(dialog.reveal, dialog.keptInView)
            }
            onMovementStarted: dialog.keptInView = null
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Item {
                id: body
                x: dialog.bodyPadding
                y: dialog.bodyPadding
                width: scroller.width - 2 * dialog.bodyPadding
                height: dialog.scrollable ? implicitHeight : scroller.height - 2 * dialog.bodyPadding
                implicitHeight: dialog.content ? dialog.content.implicitHeight : 0
            }
        }

        // Without actions the bar takes no room at all.
        PosActionRow {
            id: actionRow
            objectName: "pos-dialog-actions"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: count > 0 ? 16 : 0
            Layout.preferredHeight: implicitHeight
            spacing: 8
        }
    }
}
