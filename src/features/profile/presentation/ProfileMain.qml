pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Who is signed in, the terminal, the shift and the takings per payment method.
Flickable {
    id: main

    required property ProfilePageState page

    contentWidth: width
    contentHeight: column.implicitHeight + 28
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: main.width - 28
        spacing: 12

        Rectangle {
            objectName: "profile-error"
            Layout.fillWidth: true
            visible: main.page.errorText !== ""
            implicitHeight: errorLine.implicitHeight + 20
            color: ShiftPalette.failureFill
            radius: 8
            Text {
                id: errorLine
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                text: main.page.errorText
                color: PosKit.danger
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 52
                Layout.preferredHeight: 52
                radius: 26
                color: PosTheme.primary
                Text {
                    objectName: "profile-avatar"
                    anchors.centerIn: parent
                    text: main.page.avatarLetter
                    color: "white"
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "profile-name"
                    Layout.fillWidth: true
                    text: main.page.displayName
                    color: PosTheme.ink
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: main.page.staffLine
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: main.page.roles
                        Rectangle {
                            id: chip
                            required property string modelData
                            implicitWidth: roleText.implicitWidth + 16
                            implicitHeight: roleText.implicitHeight + 6
                            radius: height / 2
                            color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                            Text {
                                id: roleText
                                anchors.centerIn: parent
                                text: chip.modelData
                                color: PosTheme.primaryDeep
                                font.pixelSize: 12
                                font.weight: 700
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }

        ProfileSection {
            Layout.fillWidth: true
            title: main.page.identityTitle
            Repeater {
                model: main.page.identityRows
                ProfileLine {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }
        }

        ProfileSection {
            Layout.fillWidth: true
            title: main.page.shiftTitle
            ProfileNotice {
                objectName: "profile-shift-notice"
                Layout.fillWidth: true
                visible: main.page.shiftNotice !== ""
                icon: main.page.shiftNoticeIcon
                text: main.page.shiftNotice
            }
            Repeater {
                model: main.page.shiftRows
                ProfileLine {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }
        }

        ProfileSection {
            Layout.fillWidth: true
            title: main.page.paymentTitle
            ProfileNotice {
                Layout.fillWidth: true
                visible: main.page.paymentLines.length === 0
                icon: "payments"
                text: main.page.paymentEmptyText
            }
            Repeater {
                model: main.page.paymentLines
                RowLayout {
                    id: payment
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 10
                    Text {
                        text: payment.modelData.name
                        color: PosKit.valueInk
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: payment.modelData.counts
                        color: PosKit.secondaryInk
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.preferredWidth: 96
                        text: payment.modelData.amount
                        color: PosKit.valueInk
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignRight
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
