pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Z report of the shift just closed: the cash figures, then one row per payment method.
ColumnLayout {
    id: report

    property var cashRows: []
    property var summaryRows: []
    property string emptyText

    spacing: 8

    Repeater {
        model: report.cashRows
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
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: PosKit.outline
    }

    Repeater {
        model: report.summaryRows
        ShiftReportRow {
            required property var modelData
            required property int index
            objectName: "z-report-summary-" + index
            Layout.fillWidth: true
            label: modelData.label
            value: modelData.value
        }
    }

    Text {
        objectName: "z-report-empty"
        Layout.fillWidth: true
        visible: report.summaryRows.length === 0
        text: report.emptyText
        color: PosKit.secondaryInk
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
}
