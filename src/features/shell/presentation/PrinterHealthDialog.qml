pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The unreachable printers, one card each, following the health state while open: a printer
// that recovers leaves the list, and the dialog stays until closed. Opened by
// showPrinterHealthDialog with a PrinterHealthDialogState as its session.
PosStyledDialog {
    id: dialog

    readonly property PrinterHealthDialogState health: session
    readonly property real listWidth: 620

    objectName: "printer-health-dialog"
    icon: "print_disabled"
    title: health.title
    accentColor: ShellPalette.printerIssue
    maxWidth: listWidth + 2 * bodyPadding

    ListView {
        id: list
        objectName: "printer-health-list"
        implicitHeight: Math.min(520, contentHeight)
        clip: true
        spacing: 10
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.health.cards
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "printer-health-card-" + modelData.profileId
            width: ListView.view.width
            implicitHeight: cardColumn.implicitHeight + 24
            radius: 8
            color: ShellPalette.printerCardFill
            border.color: ShellPalette.printerCardRim

            ColumnLayout {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.name
                        color: PosTheme.ink
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        text: card.modelData.connectionType
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "printer-health-reason"
                    Layout.fillWidth: true
                    text: card.modelData.reason
                    color: PosTheme.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "printer-health-check-line"
                    Layout.fillWidth: true
                    text: card.modelData.checkLine
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    PosDialogButton {
                        objectName: "printer-health-retry-" + card.modelData.profileId
                        variant: "outlined"
                        iconName: "sync"
                        text: dialog.health.retryLabel
                        enabled: !dialog.health.checking
                        onClicked: dialog.health.retry()
                    }
                    PosDialogButton {
                        objectName: "printer-health-test-" + card.modelData.profileId
                        variant: "outlined"
                        iconName: "print"
                        text: dialog.health.testPrintLabel
                        onClicked: dialog.health.printTestPage(card.modelData.profileId)
                    }
                }
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "printer-health-settings"
            variant: "text"
            iconName: "settings"
            accent: PosTheme.primary
            text: dialog.health.settingsLabel
            onClicked: dialog.health.openPrinterSettings()
        },
        PosDialogButton {
            objectName: "printer-health-close"
            variant: "filled"
            accent: PosTheme.primary
            text: dialog.health.closeLabel
            onClicked: dialog.health.dismiss()
        }
    ]
}
