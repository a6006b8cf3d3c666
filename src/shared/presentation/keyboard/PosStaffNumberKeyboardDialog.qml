import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The staff number keyboard, opened by showPosStaffNumberKeyboard.
PosModalDialog {
    id: dialog

    readonly property PosStaffNumberKeyboardDialogState keyboard: session

    objectName: "pos-staff-number-keyboard"
    closesOnOutsideTap: false
    screenMargin: 20
    maxWidth: 760
    maxHeight: parent ? parent.height - 40 : 0

    Binding {
        target: dialog.keyboard
        property: "screenSize"
        value: dialog.parent ? Qt.size(dialog.parent.width, dialog.parent.height) : Qt.size(0, 0)
    }
    Binding {
        target: dialog.keyboard
        property: "langCode"
        value: PosI18n.langCode
    }

    contentItem: FocusScope {
        id: keyTarget
        objectName: "pos-staff-number-keyboard-visual"
        focus: true
        implicitHeight: column.implicitHeight + 2 * dialog.keyboard.innerMargin

        Keys.onPressed: event => {
            event.accepted = dialog.keyboard.handleKey(event.key, event.text)
        }

        Connections {
            target: dialog.keyboard
            function onFocusRequested() {
                keyTarget.forceActiveFocus()
            }
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: keyTarget.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: column
                x: dialog.keyboard.innerMargin
                y: dialog.keyboard.innerMargin
                width: scroller.width - 2 * dialog.keyboard.innerMargin
                spacing: 0

                PosKeyboardDialogHeader {
                    Layout.fillWidth: true
                    iconName: "badge"
                    title: dialog.keyboard.title
                    closeObjectName: "pos-staff-number-keyboard-close"
                    onCloseRequested: dialog.keyboard.cancel()
                }

                PosOutlinedBox {
                    objectName: "pos-staff-number-keyboard-display"
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.sectionGap
                    label: dialog.keyboard.title
                    hint: "001 / A01"
                    empty: dialog.keyboard.value === ""
                    focused: true
                    leadingIcon: "keyboard"
                    trailingText: dialog.keyboard.counterText
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true

                    Text {
                        width: parent.width
                        text: dialog.keyboard.value
                        color: PosTheme.ink
                        font.pixelSize: 24
                        font.weight: 800
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }

                PosKeyRows {
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.sectionGap
                    rows: dialog.keyboard.rows
                    keyHeight: dialog.keyboard.keyHeight
                    keyPrefix: "pos-staff-key-"
                    onPressed: label => dialog.keyboard.press(label)
                }

                PosDialogBottomRow {
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.bottomGap
                    cancelObjectName: "pos-staff-number-keyboard-cancel"
                doneObjectName: "pos-staff-number-keyboard-done"
                    doneEnabled: dialog.keyboard.canComplete
                    onCancelClicked: dialog.keyboard.cancel()
                    onDoneClicked: dialog.keyboard.complete()
                }
            }
        }
    }

    onOpened: keyTarget.forceActiveFocus()
}
