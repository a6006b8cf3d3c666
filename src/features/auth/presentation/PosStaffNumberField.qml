import QtQuick
import Quorvale.Pos

// The staff number as a read-only field: a tap opens the staff-number keyboard.
Item {
    id: field

    property string number
    property bool targeted: false

    signal tapped()

    implicitHeight: box.implicitHeight
    Accessible.role: Accessible.EditableText
    Accessible.readOnly: true
    Accessible.name: PosI18n.t("login.staff_no")
    Accessible.description: number

    PosOutlinedBox {
        id: box
        width: parent.width
        label: PosI18n.t("login.staff_no")
        hint: "001 / A01"
        leadingIcon: "badge"
        focused: field.targeted
        empty: field.number === ""

        Text {
            objectName: "pos-login-staff-number-text"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: 30
            visible: text !== ""
            text: field.number
            color: PosTheme.ink
            font.pixelSize: 18
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    PosIcon {
        anchors.right: parent.right
        anchors.rightMargin: PosTheme.inputHorizontalPadding
        y: box.height - height - (box.height - (box.implicitHeight)) / 2 - 14
        name: "keyboard"
        size: 20
        color: PosKit.secondaryInk
    }
    MouseArea {
        anchors.fill: parent
        onClicked: field.tapped()
    }
}
