pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The restaurant this terminal signs into: a drop-down of the saved bindings when there are two
// or more, else a card. The drop-down stays usable while the session works.
Item {
    id: picker

    property QtObject session
    property string langCode

    implicitHeight: logic.usesDropDown ? dropDown.implicitHeight : card.implicitHeight

    PosSavedRestaurantPickerState {
        id: logic
        session: picker.session
        langCode: picker.langCode
    }

    ComboBox {
        id: dropDown
        objectName: "pos-login-restaurant-picker"
        visible: logic.usesDropDown
        width: parent.width
        implicitHeight: 62
        model: logic.items
        textRole: "title"
        valueRole: "terminalId"
        currentIndex: logic.currentIndex
        focusPolicy: Qt.NoFocus
        Accessible.name: PosI18n.t("login.recent_restaurants")
        onActivated: index => logic.choose(index)

        background: Rectangle {
            radius: 12
            color: "white"
            border.color: dropDown.pressed ? PosTheme.primary : PosTheme.border
        }
        contentItem: RowLayout {
            spacing: 10
            PosIcon {
                Layout.leftMargin: 14
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: "storefront"
                size: 22
                color: PosTheme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    text: PosI18n.t("login.recent_restaurants")
                    color: PosAuthStyle.mutedInk
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    Layout.fillWidth: true
                    text: dropDown.displayText
                    color: PosTheme.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
        delegate: ItemDelegate {
            id: option
            required property var modelData
            required property int index
            objectName: "pos-login-restaurant-option-" + index
            width: ListView.view ? ListView.view.width : dropDown.width
            height: PosAuthStyle.pickerItemHeight
            highlighted: dropDown.highlightedIndex === index
            contentItem: Column {
                spacing: 2
                Text {
                    width: parent.width
                    text: option.modelData.title
                    color: PosTheme.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: option.modelData.subtitle
                    color: PosAuthStyle.mutedInk
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }

    Rectangle {
        id: card
        objectName: "pos-login-current-restaurant"
        visible: !logic.usesDropDown
        width: parent.width
        implicitHeight: 62
        radius: 12
        color: "white"
        border.color: PosTheme.border
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10
            PosIcon {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: "storefront"
                size: 22
                color: PosTheme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: logic.cardTitle
                    color: PosTheme.ink
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    Layout.fillWidth: true
                    text: logic.cardSubtitle
                    color: PosAuthStyle.mutedInk
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }
}
