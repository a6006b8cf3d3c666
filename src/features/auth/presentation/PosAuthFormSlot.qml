import QtQuick

// One of the two forms of a sign-in or activation screen: made from its file when it is first
// shown, then kept, so that switching back is immediate. From its file because Qt refuses to make
// a component written inline under `pragma ComponentBehavior: Bound` in a Loader.
Loader {
    id: slot

    property bool shown
    property url form
    // Set on the form as it is made (its required properties among them).
    property var initialProperties: ({})

    // Set once every property above has its value: `shown` may change first.
    property bool complete: false

    function make() {
        if (shown && !item)
            setSource(form, initialProperties)
    }

    onShownChanged: {
        if (complete)
            make()
    }
    onLoaded: item.shown = Qt.binding(() => slot.shown)
    Component.onCompleted: {
        complete = true
        make()
    }
}
