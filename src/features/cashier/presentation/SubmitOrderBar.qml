import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The last band of the ticket panel: the submit button with the notices around it; for a viewed
// order only the notice of an error with the way to continue it.
Rectangle {
    id: bar
    objectName: "ticket-submit-bar"
    // Messages at the foot of the window stand beside it, never over the submit button.
    PosKeepClear.enabled: true

    property alias cashier: view.cashier

    readonly property var facts: view.facts
    readonly property bool empty: facts.viewing === true && (facts.errorText || "") === ""

    implicitHeight: empty ? 0 : column.implicitHeight + 16
    visible: !empty
    color: PosTheme.surfaceTint

    SubmitOrderBarState {
        id: view
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        spacing: 8

        Rectangle {
            objectName: "ticket-existing-order-notice"
            Layout.fillWidth: true
            visible: bar.facts.viewing === true
            implicitHeight: noticeColumn.implicitHeight + 20
            radius: 8
            color: "white"
            border.width: 1
            border.color: "#EF9A9A"
            ColumnLayout {
                id: noticeColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                Text {
                    Layout.fillWidth: true
                    text: bar.facts.errorText || ""
                    color: "#D32F2F"
                    font.pixelSize: 12
                    font.weight: 800
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosDialogButton {
                    objectName: "ticket-existing-order-continue"
                    visible: bar.facts.continueShown === true
                    variant: "text"
                    text: bar.facts.continueLabel || ""
                    enabled: bar.facts.continueEnabled === true
                    onClicked: view.continueTicket(bar)
                }
            }
        }

        Text {
            objectName: "ticket-submit-error"
            Layout.fillWidth: true
            visible: bar.facts.viewing !== true && text !== ""
            text: bar.facts.errorText || ""
            color: "#D32F2F"
            font.pixelSize: 12
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: "ticket-submitted-notice"
            Layout.fillWidth: true
            visible: bar.facts.viewing !== true && text !== ""
            text: bar.facts.submittedText || ""
            color: "#15803D"
            font.pixelSize: 12
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Rectangle {
            objectName: "ticket-table-required-banner"
            Layout.fillWidth: true
            visible: bar.facts.viewing !== true && bar.facts.bannerShown === true
            implicitHeight: bannerRow.implicitHeight + 16
            radius: 8
            color: "#FFF7E6"
            border.width: 1
            border.color: "#F4C15D"
            RowLayout {
                id: bannerRow
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
                spacing: 8
                PosIcon { name: "info"; size: 17; color: "#9A6700" }
                Text {
                    Layout.fillWidth: true
                    text: bar.facts.bannerText || ""
                    color: "#704B00"
                    font.pixelSize: 12
                    font.weight: 700
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
        Button {
            id: submit
            objectName: "ticket-submit-order"
            Layout.fillWidth: true
            visible: bar.facts.viewing !== true
            implicitHeight: 46
            enabled: bar.facts.buttonEnabled === true
            focusPolicy: Qt.NoFocus
            topInset: 0; bottomInset: 0; leftInset: 0; rightInset: 0
            background: Rectangle {
                radius: 8
                color: submit.enabled ? PosTheme.primary : "#BDBDBD"
            }
            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator {
                        visible: bar.facts.busy === true
                        running: visible
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PosIcon {
                        visible: (bar.facts.buttonIcon || "") !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        name: bar.facts.buttonIcon || ""
                        size: 19
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.facts.buttonLabel || ""
                        color: "white"
                        font.pixelSize: 16
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                }
            }
            onClicked: view.submit(bar)
        }
    }
}
