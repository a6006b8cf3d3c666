import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The right panel's one search field, white on the header's colour: the shown pane's query, a
// search keyboard on a tap, and a clear button while there is a query.
Rectangle {
    id: field

    property alias cashier: search.cashier

    objectName: search.fieldKey
    implicitWidth: 240
    implicitHeight: 36
    radius: 18
    color: Qt.rgba(1, 1, 1, activeFocus ? 0.26 : 0.16)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.7)
    activeFocusOnTab: true

    Accessible.role: Accessible.EditableText
    Accessible.name: search.hint
    Accessible.description: search.buffer.text

    ContextSearchFieldState {
        id: search
    }
    PosVirtualInputFieldState {
        id: logic
        controller: search.buffer
        keyboardType: "search"
        hint: search.hint
        maxLength: 200
        langCode: PosI18n.langCode
        onFocusRequested: field.forceActiveFocus()
        onFocusReleased: field.focus = false
    }

    Keys.onPressed: event => {
        event.accepted = logic.handleKey(event.key, event.modifiers, event.text)
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: logic.openKeyboard(field)
    }

    RowLayout {
        anchors { fill: parent; leftMargin: 12; rightMargin: 4 }
        spacing: 6
        PosIcon { name: "search"; size: 17; color: "white" }
        Text {
            objectName: "context-search-text"
            Layout.fillWidth: true
            text: search.buffer.text !== "" ? search.buffer.text : search.hint
            color: search.buffer.text !== "" ? "white" : Qt.rgba(1, 1, 1, 0.72)
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosIconButton {
            objectName: "context-search-clear"
            visible: search.showsClear
            implicitWidth: 30
            implicitHeight: 30
            iconName: "close"
            iconColor: "white"
            tooltip: search.clearTooltip
            onClicked: search.clear()
        }
    }
}
