pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The read-only X report of the open shift, opened by showXReportDialog.
PosStyledDialog {
    id: dialog

    readonly property XReportDialogState report: session

    objectName: "x-report-dialog"
    icon: "assessment"
    title: report.title
    subtitle: report.subtitle
    maxWidth: 540
    scrollable: true

    onOpened: dialog.report.start()

    ColumnLayout {
        spacing: 8

        Binding {
            target: dialog.report
            property: "langCode"
            value: PosI18n.langCode
        }

        BusyIndicator {
            objectName: "x-report-progress"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            visible: dialog.report.loading
            running: visible
        }
        Text {
            objectName: "x-report-error"
            Layout.fillWidth: true
            visible: !dialog.report.loading && dialog.report.errorText !== ""
            text: dialog.report.errorText
            color: PosKit.danger
            font.pixelSize: 14
            font.weight: 700
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        ColumnLayout {
            objectName: "x-report-body"
            Layout.fillWidth: true
            visible: !dialog.report.loading && dialog.report.errorText === ""
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: dialog.report.description
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Repeater {
                model: dialog.report.cashRows
                ShiftReportRow {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                    heavy: modelData.heavy
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: dialog.report.cashRows.length > 0
                implicitHeight: 1
                color: PosKit.outline
            }
            Repeater {
                model: dialog.report.methodRows
                ShiftReportRow {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: modelData.value
                }
            }
            Text {
                objectName: "x-report-empty"
                Layout.fillWidth: true
                visible: dialog.report.methodRows.length === 0
                text: dialog.report.emptyText
                color: PosKit.secondaryInk
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "x-report-refresh"
            visible: dialog.report.canRefresh
            variant: "text"
            iconName: "refresh"
            text: PosI18n.t("common.refresh")
            onClicked: dialog.report.refresh()
        },
        PosDialogButton {
            objectName: "x-report-done"
            variant: "filled"
            text: PosI18n.t("common.done")
            onClicked: dialog.session.finish(true)
        }
    ]
}
