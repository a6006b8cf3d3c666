import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Shows one MetricData: an icon tile, then the value over its label.
Rectangle {
    id: card

    property MetricData metric

    color: "white"
    border.color: PosTheme.border
    radius: 8

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 8
            color: PosTheme.surfaceTint

            PosIcon {
                anchors.centerIn: parent
                name: card.metric ? card.metric.icon : ""
                size: 22
                color: PosTheme.primary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "metric-card-value"
                Layout.fillWidth: true
                text: card.metric ? card.metric.value : ""
                color: PosTheme.ink
                font.pixelSize: 20
                font.weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                objectName: "metric-card-label"
                Layout.fillWidth: true
                text: card.metric ? card.metric.label : ""
                color: ShellPalette.subtleInk
                font.pixelSize: 13
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
