pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// The staff member's approval-free limits, as a strip under the benefits dialog's header. Its
// state decides what shows and every text; this file only lays them out. Without a policy to
// show the strip takes no room.
Rectangle {
    id: notice

    property alias langCode: policy.langCode

    objectName: "discount-policy-notice"
    visible: policy.shown
    implicitWidth: content.implicitWidth + 28
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    color: PosTheme.surfaceTint

    DiscountPolicyNoticeState {
        id: policy
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: PosTheme.border
    }

    Column {
        id: content
        x: 14
        y: 8
        width: notice.width - 28
        spacing: 4

        Text {
            objectName: "discount-policy-unavailable"
            visible: !policy.showsLimits
            width: parent.width
            text: policy.unavailableText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: PosTheme.ink
        }

        Text {
            objectName: "discount-policy-title"
            visible: policy.showsLimits
            width: parent.width
            text: policy.title
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.bold: true
            color: PosTheme.ink
        }

        // The limits wrap as a row: 16 between lines, 4 between rows. Each line carries the
        // 12 beyond the row spacing on its trailing side, which mirrors right to left.
        Flow {
            objectName: "discount-policy-limits"
            visible: policy.showsLimits
            width: parent.width
            spacing: 4

            Repeater {
                model: policy.limitLines

                Item {
                    id: limit
                    required property string modelData
                    required property int index

                    objectName: "discount-policy-limit-" + index
                    width: Math.min(line.implicitWidth + 12, content.width)
                    height: line.implicitHeight

                    Text {
                        id: line
                        anchors.left: parent.left
                        width: parent.width - 12
                        text: limit.modelData
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: PosTheme.ink
                    }
                }
            }
        }

        Text {
            objectName: "discount-policy-note"
            visible: policy.showsLimits
            width: parent.width
            text: policy.note
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: PosTheme.ink
            opacity: 0.75
        }
    }
}
