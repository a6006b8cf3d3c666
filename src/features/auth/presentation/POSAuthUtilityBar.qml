import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The top bar: brand, service status (when there is room) and the language selector.
RowLayout {
    id: bar

    property string langCode
    property var environment
    property bool showIndicator: true

    signal languageChosen(string code)

    spacing: 10

    Rectangle {
        Layout.preferredWidth: 38
        Layout.preferredHeight: 38
        radius: 10
        color: PosTheme.primary
        PosIcon {
            anchors.centerIn: parent
            name: "point_of_sale"
            size: 22
            color: "white"
        }
    }
    Text {
        objectName: "pos-auth-brand"
        Layout.fillWidth: true
        text: PosAuthStyle.brandLine
        color: PosTheme.ink
        font.pixelSize: 18
        font.weight: Font.Bold
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
    }
    POSAuthEnvironmentIndicator {
        objectName: "pos-auth-service-indicator"
        visible: bar.showIndicator
        environment: bar.environment
        langCode: bar.langCode
    }
    POSLanguageSelector {
        objectName: "pos-login-language-selector"
        variant: "surface"
        currentCode: bar.langCode
        onSelected: code => bar.languageChosen(code)
    }
}
