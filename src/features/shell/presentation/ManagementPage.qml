pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The frame shared by the management pages: a header with the page's title and its filter
// controls, a row of metric tiles of equal width, and a growing main panel beside a side panel
// of fixed width. It only arranges what the page gives it, alike at every screen size; a page
// that wants another layout on a narrow screen chooses it before building the frame.
Rectangle {
    id: page

    property string title
    property string subtitle
    // The header's chips and buttons, in order (usually FilterButton); they scroll sideways
    // when they do not fit.
    property alias filters: filterRow.data
    // The header's actions at its end (a refresh, a button that opens a dialog): they never
    // scroll, so that staff reach them at any width; the filters give way to them.
    property alias actions: actionRow.data
    property list<MetricData> metrics
    property ContentPanel mainPanel: null
    property ContentPanel sidePanel: null

    readonly property int gap: 10
    readonly property int headerHeight: 58
    readonly property int metricsHeight: 82
    readonly property int titleBlockWidth: 180
    readonly property int sidePanelWidth: 340
    readonly property bool mirrored: LayoutMirroring.enabled

    color: PosTheme.background

    function place(panel, slot) {
        if (!panel)
            return
        panel.parent = slot
        panel.anchors.fill = slot
    }
    onMainPanelChanged: place(mainPanel, mainSlot)
    onSidePanelChanged: place(sidePanel, sideSlot)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page.gap
        spacing: page.gap

        Rectangle {
            objectName: "management-page-header"
            Layout.fillWidth: true
            Layout.preferredHeight: page.headerHeight
            color: "white"
            border.color: PosTheme.border
            radius: 8

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 10
                spacing: 12

                PosIcon {
                    name: "filter_alt"
                    size: 22
                    color: PosTheme.primary
                }

                ColumnLayout {
                    objectName: "management-page-title-block"
                    Layout.preferredWidth: page.titleBlockWidth
                    Layout.minimumWidth: page.titleBlockWidth
                    Layout.maximumWidth: page.titleBlockWidth
                    spacing: 1

                    Text {
                        objectName: "management-page-title"
                        Layout.fillWidth: true
                        text: page.title
                        color: PosTheme.ink
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "management-page-subtitle"
                        Layout.fillWidth: true
                        text: page.subtitle
                        color: ShellPalette.subtleInk
                        font.pixelSize: 12
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }

                Flickable {
                    id: filterScroller
                    objectName: "management-page-filters"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: Math.max(width, filterRow.implicitWidth)
                    contentHeight: height
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: filterRow.implicitWidth > width
                    clip: true

                    // Right to left the row starts at the right end, and so does the view.
                    function showStart() {
                        contentX = page.mirrored ? contentWidth - width : 0
                    }
                    onWidthChanged: showStart()
                    onContentWidthChanged: showStart()

                    RowLayout {
                        id: filterRow
                        x: page.mirrored ? filterScroller.contentWidth - width : 0
                        width: implicitWidth
                        height: filterScroller.height
                        spacing: 0
                    }
                }

                RowLayout {
                    id: actionRow
                    objectName: "management-page-actions"
                    Layout.fillHeight: true
                    visible: children.length > 0
                    spacing: 8
                }
            }
        }

        Item {
            id: metricRow
            objectName: "management-page-metrics"
            Layout.fillWidth: true
            Layout.preferredHeight: page.metricsHeight

            // Every tile is followed by a gap, the last one too.
            readonly property int count: page.metrics.length
            readonly property real tileWidth: count > 0 ? (width - page.gap * count) / count : 0

            Row {
                anchors.fill: parent
                spacing: page.gap

                Repeater {
                    model: page.metrics
                    MetricCard {
                        required property int index
                        required property MetricData modelData
                        objectName: "management-page-metric-" + index
                        metric: modelData
                        width: metricRow.tileWidth
                        height: metricRow.height
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: page.gap

            Item {
                id: mainSlot
                objectName: "management-page-main"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            Item {
                id: sideSlot
                objectName: "management-page-side"
                Layout.preferredWidth: page.sidePanelWidth
                Layout.minimumWidth: page.sidePanelWidth
                Layout.maximumWidth: page.sidePanelWidth
                Layout.fillHeight: true
            }
        }
    }
}
