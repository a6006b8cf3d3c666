pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Three samples of the skin on screen: the top bar, a panel and a primary button.
Rectangle {
    id: bar

    implicitHeight: 84
    radius: 8
    color: PosTheme.surfaceTint

    RowLayout {
        anchors { fill: parent; margins: 14 }
        spacing: 12
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            radius: 8
            color: PosTheme.primary
            Text {
                anchors { fill: parent; margins: 6 }
                text: SettingsTexts.t("skin.topBar", PosI18n.langCode)
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            radius: 8
            color: "white"
            border.color: PosTheme.border
            Text {
                anchors { fill: parent; margins: 6 }
                text: SettingsTexts.t("skin.panel", PosI18n.langCode)
                color: PosTheme.ink
                font.pixelSize: 13
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            // The shadow: 6 down, softened by rings of falling strength.
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    anchors { fill: parent; topMargin: 6 - index * 2; bottomMargin: -6 - index * 2
                              leftMargin: -index * 2; rightMargin: -index * 2 }
                    radius: 8 + index * 2
                    color: Qt.rgba(PosTheme.shadow.r, PosTheme.shadow.g, PosTheme.shadow.b,
                                   PosTheme.shadow.a * (0.35 - index * 0.08))
                }
            }
            Rectangle {
                id: button
                anchors.fill: parent
                radius: 8
                color: PosTheme.primaryDeep
                Text {
                    anchors { fill: parent; margins: 6 }
                    text: SettingsTexts.t("skin.primaryButton", PosI18n.langCode)
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
