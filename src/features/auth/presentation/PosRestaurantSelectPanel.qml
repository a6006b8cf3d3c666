pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The restaurant choice after a sign-in that granted several restaurants.
Item {
    id: panel

    property QtObject session
    property string langCode
    readonly property bool compact: PosAuthStyle.compact(height)

    PosRestaurantSelectPanelState {
        id: logic
        objectName: "pos-restaurant-select-state"
        session: panel.session
        langCode: panel.langCode
    }

    ColumnLayout {
        x: (panel.width - width) / 2
        y: panel.compact ? 16 : 28
        width: Math.min(PosAuthStyle.panelMaxWidth, panel.width - (panel.compact ? 32 : 56))
        height: panel.height - 2 * y
        spacing: panel.compact ? 10 : 16

        Text {
            Layout.fillWidth: true
            text: PosI18n.t("login.select_restaurant_title")
            color: PosTheme.ink
            font.pixelSize: panel.compact ? 22 : 28
            font.weight: Font.Black
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            Layout.fillWidth: true
            text: PosI18n.t("login.select_restaurant_subtitle")
            color: PosAuthStyle.mutedInk
            font.pixelSize: 15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        ListView {
            objectName: "pos-login-restaurant-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: PosAuthStyle.tileGap
            boundsBehavior: Flickable.StopAtBounds
            model: logic.tiles
            ScrollBar.vertical: ScrollBar {}
            delegate: PosRestaurantTile {
                required property var modelData
                required property int index
                objectName: "pos-login-restaurant-tile-" + index
                width: ListView.view.width
                restaurant: modelData
                enabled: !logic.busy
                onClicked: logic.select(index)
            }
        }
        POSAuthErrorMessage {
            Layout.fillWidth: true
            visible: logic.error !== ""
            text: logic.error
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "pos-login-back"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: PosAuthStyle.submitHeight
                topInset: 0
                bottomInset: 0
                enabled: logic.canGoBack
                focusPolicy: Qt.NoFocus
                text: PosI18n.t("login.back")
                Accessible.name: text
                background: Rectangle {
                    radius: 12
                    color: parent.down ? PosTheme.surfaceTint : "white"
                    border.color: PosTheme.primary
                    opacity: parent.enabled ? 1 : 0.5
                }
                contentItem: Text {
                    text: parent.text
                    color: PosTheme.primary
                    opacity: parent.enabled ? 1 : 0.5
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                onClicked: logic.back()
            }
            PosAuthSubmitButton {
                objectName: "pos-login-enter-restaurant"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: logic.busy ? "" : PosI18n.t("login.enter_restaurant")
                busy: logic.busy
                enabled: logic.canEnter
                onClicked: logic.enter()
            }
        }
    }
}
