pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Appearance tab: the skin presets, previewed at once on every screen, stored only by
// "Save skin".
ColumnLayout {
    id: pane

    required property AppearanceDialogState dialogState
    readonly property var presets: AppearanceDialogs.skinPresets()

    spacing: 14

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SettingsPaneTitle {
            Layout.fillWidth: true
            title: SettingsTexts.t("appearance.title", PosI18n.langCode)
            subtitle: SettingsTexts.t("appearance.subtitle", PosI18n.langCode)
        }
        Text {
            objectName: "appearance-status"
            Layout.alignment: Qt.AlignTop
            text: SettingsTexts.t(ThemeControl.hasUnsavedChange ? "appearance.previewing"
                                                                : "appearance.saved",
                                  PosI18n.langCode)
            color: ThemeControl.hasUnsavedChange ? PosTheme.primaryDeep : SettingsPalette.savedInk
            font.pixelSize: 14
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
    }

    SkinPreviewBar {
        objectName: "appearance-preview-bar"
        Layout.fillWidth: true
    }

    GridView {
        id: grid
        objectName: "appearance-presets"
        Layout.fillWidth: true
        Layout.fillHeight: true
        readonly property real gap: 12
        cellWidth: width / 3
        cellHeight: (cellWidth - gap) / 1.85 + gap
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: pane.presets
        delegate: Item {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            SkinPresetTile {
                objectName: "appearance-skin-" + cell.modelData.key
                x: LayoutMirroring.enabled ? grid.gap : 0
                width: grid.cellWidth - grid.gap
                height: grid.cellHeight - grid.gap
                preset: cell.modelData
                selected: ThemeControl.previewThemeKey === cell.modelData.key
                onClicked: ThemeControl.previewTheme(cell.modelData.key)
            }
        }
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Text {
            Layout.fillWidth: true
            text: SettingsTexts.t("appearance.note", PosI18n.langCode)
            color: PosKit.secondaryInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "appearance-restore"
            variant: "outlined"
            text: SettingsTexts.t("appearance.restore", PosI18n.langCode)
            onClicked: ThemeControl.previewTheme(ThemeControl.savedThemeKey)
        }
        PosDialogButton {
            objectName: "appearance-save"
            variant: "filled"
            iconName: ThemeControl.isSaving ? "" : "save"
            enabled: !ThemeControl.isSaving
            text: SettingsTexts.t("appearance.save", PosI18n.langCode)
            onClicked: pane.dialogState.requestSaveSkin()
            BusyIndicator {
                anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 10 }
                width: 16
                height: 16
                padding: 0
                visible: ThemeControl.isSaving
                running: visible
            }
        }
    }
}
