import QtQuick
import Quorvale.Pos

// Cancel and Done side by side in equal halves; Done is filled in the skin's primary colour.
Item {
    id: row

    property string cancelObjectName
    property string doneObjectName
    property bool doneEnabled: true

    signal cancelClicked()
    signal doneClicked()

    readonly property real gap: 10
    // Right to left, Done stands at the left end, as the confirm button of an action bar does.
    readonly property bool mirrored: LayoutMirroring.enabled

    implicitHeight: PosKit.bottomButtonHeight

    PosDialogButton {
        objectName: row.cancelObjectName
        x: row.mirrored ? (row.width + row.gap) / 2 : 0
        width: (row.width - row.gap) / 2
        height: parent.height
        variant: "outlined"
        text: PosI18n.t("common.cancel")
        onClicked: row.cancelClicked()
    }
    PosDialogButton {
        objectName: row.doneObjectName
        x: row.mirrored ? 0 : (row.width + row.gap) / 2
        width: (row.width - row.gap) / 2
        height: parent.height
        variant: "filled"
        iconName: "check"
        enabled: row.doneEnabled
        text: PosI18n.t("common.done")
        onClicked: row.doneClicked()
    }
}
