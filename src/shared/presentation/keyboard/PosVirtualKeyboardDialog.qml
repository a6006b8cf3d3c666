import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The on-screen keyboard, opened by showPosVirtualKeyboard. The state class decides every edit;
// this file lays out and forwards taps and hardware keys.
PosModalDialog {
    id: dialog

    readonly property PosVirtualKeyboardDialogState keyboard: session

    objectName: "pos-virtual-keyboard-" + keyboard.keyboardType
    closesOnOutsideTap: false
    screenMargin: keyboard.screenMargin
    maxWidth: keyboard.maxWidth
    maxHeight: keyboard.maxHeight

    Binding {
        target: dialog.keyboard
        property: "screenSize"
        value: dialog.parent ? Qt.size(dialog.parent.width, dialog.parent.height) : Qt.size(0, 0)
    }

    contentItem: FocusScope {
        id: keyTarget
        focus: true
        implicitHeight: column.implicitHeight + 2 * dialog.keyboard.innerMargin

        Keys.onPressed: event => {
            event.accepted = dialog.keyboard.handleKey(event.key, event.modifiers, event.text)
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
                    iconName: dialog.keyboard.numeric ? "dialpad" : "keyboard"
                    title: dialog.keyboard.title
                    closeObjectName: "pos-virtual-keyboard-close"
                    onCloseRequested: dialog.keyboard.cancel()

                    PosIconButton {
                        objectName: "pos-virtual-keyboard-paste"
                        iconName: "content_paste"
                        tooltip: PosI18n.t("keyboard.paste")
                        onClicked: dialog.keyboard.paste()
                    }
                }

                PosOutlinedBox {
                    objectName: "pos-virtual-keyboard-display"
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.sectionGap
                    label: dialog.keyboard.title
                    focused: true
                    trailingText: dialog.keyboard.counterText
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true

                    Text {
                        objectName: "pos-virtual-keyboard-value"
                        width: parent.width
                        text: dialog.keyboard.displayText
                        color: PosTheme.ink
                        font.pixelSize: 20
                        font.weight: 700
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }

                PosDialogButton {
                    objectName: "pos-virtual-keyboard-system-input"
                    visible: dialog.keyboard.supportsSystemInput
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.sectionGap
                    Layout.preferredHeight: PosKit.wideButtonHeight
                    variant: "outlined"
                    iconName: "language"
                    text: PosI18n.t("keyboard.system_input")
                    onClicked: dialog.keyboard.openSystemInput(keyTarget)
                }

                PosKeyRows {
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.sectionGap
                    rows: dialog.keyboard.rows
                    keyHeight: dialog.keyboard.keyHeight
                    keyPrefix: "pos-virtual-key-"
                    onPressed: label => dialog.keyboard.press(label)
                }

                PosDialogBottomRow {
                    Layout.fillWidth: true
                    Layout.topMargin: dialog.keyboard.bottomGap
                    cancelObjectName: "pos-virtual-keyboard-cancel"
                doneObjectName: "pos-virtual-keyboard-done"
                    onCancelClicked: dialog.keyboard.cancel()
                    onDoneClicked: dialog.keyboard.complete()
                }
            }
        }
    }

    onOpened: keyTarget.forceActiveFocus()
}
