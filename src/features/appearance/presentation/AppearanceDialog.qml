pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The terminal's settings dialog. Its tabs are in place; what each will hold arrives with the
// terminal's settings, and each says so meanwhile.
PosStyledDialog {
    id: dialog

    property bool openPrintingTab: false
    property int currentTab: AppearanceDialogs.initialTab(openPrintingTab)
    readonly property var tabs: AppearanceDialogs.tabs(PosI18n.langCode)

    objectName: "appearance-dialog"
    icon: "settings"
    title: PosI18n.t("top.settings")
    maxWidth: 720
    scrollable: true

    ColumnLayout {
        spacing: 16

        Flickable {
            id: tabScroller
            objectName: "appearance-dialog-tabs"
            Layout.fillWidth: true
            implicitHeight: tabRow.implicitHeight
            contentWidth: Math.max(width, tabRow.implicitWidth)
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            Row {
                id: tabRow
                // Right to left the tabs start at the right end.
                x: LayoutMirroring.enabled ? tabScroller.contentWidth - width : 0
                width: implicitWidth
                spacing: 4

                Repeater {
                    model: dialog.tabs
                    AbstractButton {
                        id: tab
                        required property int index
                        required property var modelData
                        readonly property bool current: dialog.currentTab === index
                        objectName: "appearance-dialog-tab-" + index
                        implicitWidth: tabLabel.implicitWidth + 28
                        implicitHeight: PosKit.selectorHeight + 4
                        focusPolicy: Qt.NoFocus
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        onClicked: dialog.currentTab = index

                        contentItem: Text {
                            id: tabLabel
                            text: tab.modelData.label
                            color: tab.current ? PosTheme.primary : PosTheme.ink
                            font.pixelSize: 14
                            font.weight: tab.current ? Font.Bold : Font.DemiBold
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            textFormat: Text.PlainText
                        }
                        background: Rectangle {
                            color: tab.down ? PosTheme.surfaceTint : "transparent"
                            radius: 6
                            Rectangle {
                                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                                height: 3
                                radius: 1.5
                                visible: tab.current
                                color: PosTheme.primary
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "appearance-dialog-coming"
            Layout.fillWidth: true
            text: dialog.tabs[dialog.currentTab].coming
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }

    actions: [
        PosDialogButton {
            objectName: "appearance-dialog-close"
            variant: "filled"
            text: PosI18n.t("common.close")
            onClicked: dialog.session.dismiss()
        }
    ]
}
