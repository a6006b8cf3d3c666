pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Quick reasons for a discount reason field: a tap replaces the field's whole text with the
// reason in the cashier's language; nothing is sent.
ColumnLayout {
    id: presets

    required property CashierBenefitsDialogState dialog
    required property PosTextController field
    property bool includeRounding: false

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: presets.dialog.reasonPresetsHeading
        color: PosKit.secondaryInk
        font.pixelSize: 13
        font.weight: 700
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: presets.includeRounding ? presets.dialog.orderReasonPresets
                                           : presets.dialog.lineReasonPresets
            DialogModePill {
                required property var modelData
                objectName: "discount-reason-preset-" + modelData.code
                icon: "bolt"
                label: modelData.text
                action: presets.enabled ? (() => presets.field.text = modelData.text) : null
            }
        }
    }

    Text {
        Layout.fillWidth: true
        text: presets.dialog.reasonPresetsHint
        color: PosKit.secondaryInk
        font.pixelSize: 12
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
}
