import QtQuick
import Quorvale.Pos

// A free-text field of a form: up to 200 characters on 3 lines, checked by `validator` when the
// form validates; the validator's message shows under the field.
Item {
    id: formField

    property PosTextController controller
    property var label
    property var hint
    property string leadingIcon
    // function(text): the error text, or an empty text / undefined when the value is valid.
    property var validator: null
    // The text last confirmed or typed; starts as the controller's text.
    property string value
    property string errorText

    // The form is told of every change through this.
    signal changed(string text)

    // Runs the validator on the current value; true when it passes.
    function validate() {
        const message = typeof validator === "function" ? validator(value) : ""
        errorText = message ? String(message) : ""
        return errorText === ""
    }

    implicitWidth: input.implicitWidth
    implicitHeight: input.implicitHeight

    Component.onCompleted: value = controller ? controller.text : ""

    PosVirtualInputField {
        id: input
        width: parent.width
        controller: formField.controller
        keyboardType: "text"
        label: formField.label
        hint: formField.hint
        leadingIcon: formField.leadingIcon
        errorText: formField.errorText
        maxLength: 200
        maxLines: 3
        onChanged: text => {
            formField.value = text
            formField.changed(text)
        }
    }
}
