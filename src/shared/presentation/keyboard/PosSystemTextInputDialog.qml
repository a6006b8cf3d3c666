import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The platform's own text input in a dialog, opened by showPosSystemTextInputDialog: one editable
// field that takes focus at once so that the input method of any installed language comes up.
PosModalDialog {
    id: dialog

    readonly property PosSystemTextInputDialogState input: session

    objectName: "pos-system-text-input-dialog"
    closesOnOutsideTap: false
    screenMargin: 12
    maxWidth: input.maxWidth
    maxHeight: input.maxHeight

    Binding {
        target: dialog.input
        property: "screenSize"
        value: dialog.parent ? Qt.size(dialog.parent.width, dialog.parent.height) : Qt.size(0, 0)
    }
    Binding {
        target: dialog.input
        property: "keyboardInset"
        value: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    }

    contentItem: Flickable {
        id: scroller
        implicitHeight: column.implicitHeight + 2 * dialog.input.innerMargin
        contentWidth: width
        contentHeight: implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column
            x: dialog.input.innerMargin
            y: dialog.input.innerMargin
            width: scroller.width - 2 * dialog.input.innerMargin
            spacing: 0

            PosKeyboardDialogHeader {
                Layout.fillWidth: true
                iconName: "language"
                title: dialog.input.title
                closeObjectName: "pos-system-text-input-close"
                onCloseRequested: dialog.input.cancel()
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: dialog.input.sectionGap
                implicitHeight: hintRow.implicitHeight + 20
                radius: 8
                color: PosTheme.surfaceTint
                RowLayout {
                    id: hintRow
                    anchors { fill: parent; margins: 10; leftMargin: 12; rightMargin: 12 }
                    spacing: 10
                    PosIcon {
                        name: "translate"
                        size: 20
                        color: PosTheme.primaryDeep
                    }
                    Text {
                        Layout.fillWidth: true
                        text: PosI18n.t("keyboard.system_input_hint")
                        color: PosTheme.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
            }

            PosOutlinedBox {
                Layout.fillWidth: true
                Layout.topMargin: dialog.input.sectionGap
                label: dialog.input.title
                focused: field.activeFocus
                trailingText: dialog.input.counterText
                minimumContentHeight: lineMetrics.height

                TextArea {
                    id: field
                    objectName: "pos-system-text-input-field"
                    width: parent.width
                    // Grows a line at a time up to the line limit, then scrolls inside.
                    height: Math.min(implicitHeight, dialog.input.lineLimit * lineMetrics.height
                                                     + topPadding + bottomPadding)
                    padding: 0
                    background: null
                    focus: true
                    wrapMode: TextEdit.Wrap
                    color: PosTheme.ink
                    font.pixelSize: 18
                    textFormat: TextEdit.PlainText
                    inputMethodHints: dialog.input.multiLine ? Qt.ImhMultiLine : Qt.ImhNone
                    EnterKey.type: dialog.input.enterKeyType
                    onTextChanged: {
                        dialog.input.text = text
                        // Beyond the maximum length the state keeps the leading part; cut the
                        // rest off here too (removing keeps the caret where typing goes on).
                        if (text !== dialog.input.text)
                            remove(dialog.input.text.length, length)
                    }
                    // Set once: a binding would put the caret back at the start on every cut.
                    Component.onCompleted: {
                        text = dialog.input.text
                        cursorPosition = length
                    }
                    Keys.onReturnPressed: event => dialog.completeFromActionKey(event)
                    Keys.onEnterPressed: event => dialog.completeFromActionKey(event)
                }
                FontMetrics {
                    id: lineMetrics
                    font: field.font
                }
            }

            PosDialogButton {
                objectName: "pos-system-text-input-use-built-in"
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.preferredHeight: PosKit.wideButtonHeight
                variant: "outlined"
                iconName: "keyboard"
                text: PosI18n.t("keyboard.built_in_input")
                onClicked: dialog.input.useBuiltIn()
            }

            PosDialogBottomRow {
                Layout.fillWidth: true
                Layout.topMargin: 10
                cancelObjectName: "pos-system-text-input-cancel"
                doneObjectName: "pos-system-text-input-done"
                onCancelClicked: dialog.input.cancel()
                onDoneClicked: dialog.input.complete()
            }
        }
    }

    // One-line fields complete on the action key; multi-line ones type a line break.
    function completeFromActionKey(event) {
        if (dialog.input.actionKeyCompletes) {
            dialog.input.complete()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    onOpened: field.forceActiveFocus()
}
