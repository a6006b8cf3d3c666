pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The choice of alert sound: one chip per option and a Preview button. While not enabled
// neither reacts; the chosen sound stays marked.
Rectangle {
    id: selector

    property var options: []
    property string selectedKey
    property bool active: true

    signal selected(string key)
    signal previewRequested()

    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: "white"
    border.color: PosTheme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PosIcon {
                name: "music_note"
                size: 22
                color: PosTheme.primary
            }
            Text {
                Layout.fillWidth: true
                text: SettingsTexts.t("sound.label", PosI18n.langCode)
                color: PosTheme.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "alert-sound-preview"
                variant: "outlined"
                iconName: "play_arrow"
                implicitHeight: 34
                enabled: selector.active
                text: SettingsTexts.t("sound.preview", PosI18n.langCode)
                onClicked: selector.previewRequested()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: selector.options
                AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property bool chosen: modelData.key === selector.selectedKey
                    objectName: "alert-sound-chip-" + modelData.key
                    enabled: selector.active
                    focusPolicy: Qt.NoFocus
                    implicitWidth: chipLabel.implicitWidth + 24
                    implicitHeight: 32
                    opacity: enabled ? 1 : 0.55
                    onClicked: selector.selected(modelData.key)
                    background: Rectangle {
                        radius: 16
                        color: chip.chosen ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                                     PosTheme.primary.b, 0.14)
                                           : "white"
                        border.color: chip.chosen ? PosTheme.primary : PosTheme.border
                    }
                    contentItem: Text {
                        id: chipLabel
                        text: chip.modelData.label
                        color: chip.chosen ? PosTheme.primary : PosTheme.ink
                        font.pixelSize: 13
                        font.weight: chip.chosen ? Font.Bold : Font.Normal
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
