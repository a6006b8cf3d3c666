import QtQuick
import Quorvale.Pos

// A labelled amount in one line of small bold text; amber-brown when it stands out.
Text {
    property string label
    property string amount
    property bool highlighted: false

    text: label + " " + amount
    color: highlighted ? ShiftPalette.differenceInk : PosKit.secondaryInk
    font.pixelSize: 12
    font.weight: 700
    textFormat: Text.PlainText
}
