import QtQuick
import Quorvale.Pos

// The text field of every screen that asks for typed input. Read-only on screen: a tap opens the
// system text input (free text, search) or the on-screen keyboard; while it has focus a hardware
// keyboard edits it directly. The value lives in the caller's PosTextController.
Item {
    id: field

    property PosTextController controller
    property string keyboardType: "text"
    // The decoration: label and hint may be left undefined; an empty label counts as given.
    property var label
    property var hint
    property string errorText
    property string leadingIcon
    // A unit shown at the end of the box (a currency code).
    property string suffix
    property bool autofocus: false
    property bool obscureText: false
    property int maxLength: 200
    property int maxLines: 1
    // A Qt.EnterKeyType for the system text input (chaining fields), or -1 for none.
    property int textInputAction: -1
    property font style: Qt.font({ family: PosTheme.bodyFont.family, pixelSize: 16 })

    signal changed(string text)
    signal editingComplete()
    signal submitted(string text)

    implicitWidth: 240
    implicitHeight: box.implicitHeight
    activeFocusOnTab: enabled

    Accessible.role: Accessible.EditableText
    Accessible.readOnly: true
    Accessible.name: logic.keyboardTitle
    Accessible.description: logic.accessibleValue

    PosVirtualInputFieldState {
        id: logic
        controller: field.controller
        keyboardType: field.keyboardType
        label: field.label
        hint: field.hint
        obscureText: field.obscureText
        enabled: field.enabled
        maxLength: field.maxLength
        maxLines: field.maxLines
        textInputAction: field.textInputAction
        langCode: PosI18n.langCode
        onChanged: text => field.changed(text)
        onEditingComplete: field.editingComplete()
        onSubmitted: text => field.submitted(text)
        onFocusRequested: if (field.enabled) field.forceActiveFocus()
        onFocusReleased: field.focus = false
    }

    Keys.onPressed: event => {
        event.accepted = field.enabled && logic.handleKey(event.key, event.modifiers, event.text)
    }

    PosOutlinedBox {
        id: box
        width: parent.width
        label: field.label === undefined || field.label === null ? "" : field.label
        hint: field.hint === undefined || field.hint === null ? "" : field.hint
        focused: field.activeFocus
        empty: logic.displayText === ""
        enabled: field.enabled
        errorText: field.errorText
        leadingIcon: field.leadingIcon
        trailingText: field.suffix

        Text {
            objectName: "pos-virtual-input-text"
            width: parent.width
            visible: text !== ""
            text: logic.displayText
            font: field.style
            color: field.enabled ? PosTheme.ink : PosKit.disabledLabel
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: field.maxLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: Math.max(1, field.maxLines)
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    MouseArea {
        anchors.fill: box
        enabled: field.enabled
        cursorShape: Qt.IBeamCursor
        onClicked: logic.openKeyboard(field)
    }

    Component.onCompleted: if (autofocus && enabled) forceActiveFocus()
}
