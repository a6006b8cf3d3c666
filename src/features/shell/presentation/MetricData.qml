import QtQml

// One metric tile of a management page: the value as the page formatted it, what it counts, and
// the icon (a PosIcon name).
QtObject {
    property string label
    property string value
    property string icon
}
