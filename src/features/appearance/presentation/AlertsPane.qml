import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The Alerts tab: popups, sound, voice and the sound choice of this terminal, each stored at
// once by the realtime controller.
ColumnLayout {
    id: pane

    spacing: 12

    SettingsPaneTitle {
        Layout.fillWidth: true
        Layout.bottomMargin: 2
        title: AppearanceDialogs.tabLabel(1, PosI18n.langCode)
        subtitle: SettingsTexts.t("alerts.subtitle", PosI18n.langCode)
    }

    RowLayout {
        Layout.fillWidth: true
        // The cards share the row's height; the row keeps its own.
        Layout.fillHeight: false
        spacing: 12
        RealtimeSwitchCard {
            objectName: "alerts-popup"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            iconName: "notifications_active"
            title: SettingsTexts.t("alerts.popup", PosI18n.langCode)
            subtitle: SettingsTexts.t("alerts.popupLine", PosI18n.langCode)
            value: PosRealtime.popupEnabled
            onToggled: value => PosRealtime.requestPopupEnabled(value)
        }
        RealtimeSwitchCard {
            objectName: "alerts-sound"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            iconName: "volume_up"
            title: SettingsTexts.t("alerts.sound", PosI18n.langCode)
            subtitle: SettingsTexts.t("alerts.soundLine", PosI18n.langCode)
            value: PosRealtime.alertSoundEnabled
            onToggled: value => PosRealtime.requestAlertSoundEnabled(value)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        // The cards share the row's height; the row keeps its own.
        Layout.fillHeight: false
        spacing: 12
        RealtimeSwitchCard {
            objectName: "alerts-voice"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            iconName: "record_voice_over"
            title: SettingsTexts.t("alerts.voice", PosI18n.langCode)
            subtitle: SettingsTexts.t("alerts.voiceLine", PosI18n.langCode)
            value: PosRealtime.voiceEnabled
            onToggled: value => PosRealtime.requestVoiceEnabled(value)
        }
        AlertSoundSelector {
            objectName: "alerts-sound-selector"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            options: PosRealtime.alertSoundOptions
            selectedKey: PosRealtime.alertSoundKey
            active: PosRealtime.alertSoundEnabled
            onSelected: key => PosRealtime.requestAlertSoundKey(key)
            onPreviewRequested: PosRealtime.previewAlertSound()
        }
    }

    SettingsHintCard {
        Layout.fillWidth: true
        Layout.topMargin: 2
        iconName: "storefront"
        text: SettingsTexts.t("alerts.hint", PosI18n.langCode)
    }

    Item { Layout.fillHeight: true }
}
