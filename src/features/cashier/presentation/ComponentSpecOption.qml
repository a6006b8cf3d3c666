import QtQuick
import Quorvale.Pos

// One option of a set component: a pill with a stepper once a quantity option is chosen, else a
// choice chip.
Item {
    id: control

    // {id, name, quantity, selected, pill}
    required property var option

    signal tapped()
    signal stepped(int delta)

    implicitWidth: option.pill ? pill.implicitWidth : chip.implicitWidth
    implicitHeight: option.pill ? pill.implicitHeight : chip.implicitHeight

    ItemQuantityPill {
        id: pill
        visible: control.option.pill
        label: control.option.name
        quantity: control.option.quantity
        fontSize: 12
        onStepped: delta => control.stepped(delta)
    }
    ItemOptionChip {
        id: chip
        visible: !control.option.pill
        text: control.option.name
        selected: control.option.selected
        fontSize: 12
        onClicked: control.tapped()
    }
}
