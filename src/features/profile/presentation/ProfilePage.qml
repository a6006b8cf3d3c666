pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The staff profile module in the management page frame: who is signed in, the shift and its
// takings, and the terminal's health with the staff actions. Its state decides everything.
ManagementPage {
    id: root

    objectName: "profile-page"
    title: profile.title
    subtitle: profile.subtitle

    ProfilePageState {
        id: profile
        langCode: PosI18n.langCode
    }

    filters: [
        FilterButton {
            objectName: "profile-refresh"
            label: profile.refreshLabel
            selected: profile.refreshing
            action: profile.refreshing ? null : () => profile.refreshAll()
        },
        Text {
            objectName: "profile-updated"
            visible: profile.updatedText !== ""
            text: profile.updatedText
            color: ShellPalette.subtleInk
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
    ]

    metrics: [
        MetricData { label: profile.metrics[0].label; value: profile.metrics[0].value; icon: profile.metrics[0].icon },
        MetricData { label: profile.metrics[1].label; value: profile.metrics[1].value; icon: profile.metrics[1].icon },
        MetricData { label: profile.metrics[2].label; value: profile.metrics[2].value; icon: profile.metrics[2].icon },
        MetricData { label: profile.metrics[3].label; value: profile.metrics[3].value; icon: profile.metrics[3].icon }
    ]

    mainPanel: ContentPanel {
        title: profile.mainTitle
        trailing: profile.loading ? progress : refreshButton

        readonly property Item progress: BusyIndicator {
            width: 24
            height: 24
            running: profile.loading
        }
        readonly property Item refreshButton: PosIconButton {
            objectName: "profile-panel-refresh"
            iconName: "refresh"
            tooltip: profile.refreshLabel
            enabled: !profile.refreshing
            onClicked: profile.refreshAll()
        }

        ProfileMain {
            page: profile
        }
    }

    sidePanel: ContentPanel {
        title: profile.sideTitle
        ProfileActions {
            objectName: "profile-actions"
            page: profile
        }
    }
}
