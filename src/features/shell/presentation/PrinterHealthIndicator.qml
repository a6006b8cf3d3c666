import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// Printer trouble in the top bar, shown only while a printer is unreachable: amber while some
// printers are down, red while printing is impossible. The full bar says it in words, the
// compact one counts the printers. A tap opens the health dialog.
AbstractButton {
    id: indicator

    property bool compact: false
    property string langCode
    property string terminalLabel
    // The health controller (PrinterHealth).
    property alias health: view.health

    PrinterHealthIndicatorState {
        id: view
        langCode: indicator.langCode
    }

    // What the words of the full form take beyond the count of the compact one.
    readonly property real wordsWidth: words.implicitWidth - countBadge.implicitWidth

    visible: view.shown
    implicitHeight: 40
    implicitWidth: content.implicitWidth + 24
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: view.alertText
    ToolTip.text: view.alertText
    ToolTip.visible: tipWait.shown

    PosTipDelay {
        id: tipWait
        control: indicator
        wanted: indicator.hovered
        interval: 300
    }

    onClicked: view.openDialog(indicator, indicator.terminalLabel)

    background: Rectangle {
        objectName: "printer-health-indicator-box"
        radius: 10
        color: view.color
        border.color: Qt.rgba(1, 1, 1, 0.5)
    }

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8

            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "print_disabled"
                size: 20
                color: "white"
            }
            NavigationCountBadge {
                id: countBadge
                objectName: "printer-health-indicator-count"
                anchors.verticalCenter: parent.verticalCenter
                visible: indicator.compact
                count: view.count
            }
            Text {
                id: words
                objectName: "printer-health-indicator-text"
                anchors.verticalCenter: parent.verticalCenter
                visible: !indicator.compact
                text: view.alertText
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
    }
}
