#pragma once

#include <QList>
#include <QString>
#include <qnamespace.h>

#include <optional>

namespace quorvale {

// What a typed value may hold, which keyboard edits it and whether the platform's own text input
// is offered for it.
enum class PosVirtualKeyboardType { text, search, email, password, code, decimal, integer, networkAddress };

// The name QML and the view keys use ("networkAddress").
QString posVirtualKeyboardTypeName(PosVirtualKeyboardType type);
std::optional<PosVirtualKeyboardType> posVirtualKeyboardTypeFromName(const QString &name);

// `decimal` and `integer` get the numeric pad.
bool posVirtualKeyboardIsNumeric(PosVirtualKeyboardType type);
// Free text and search may be typed through the platform's input method (any installed language).
bool posVirtualKeyboardSupportsSystemInput(PosVirtualKeyboardType type);

// The accepted part of `text`: code points the type allows, in order, cut after `maxLength` code
// points (no limit when it is zero or less). Every path into a value goes through this.
QString sanitizePosVirtualInput(const QString &text, PosVirtualKeyboardType type, int maxLength);

// Lengths and edits by code point: a surrogate pair counts, and goes, as one character.
int posCodePointCount(const QString &text);
QString posWithoutLastCodePoint(const QString &text);
// One "•" per code point, for obscured values.
QString posObscuredText(const QString &text);

// The keys every on-screen keyboard dialog answers alike: Enter completes, Escape cancels,
// Backspace and Delete press its back and clear keys. True when `key` was one of them.
template <class Keyboard>
bool handlePosKeyboardControlKey(
    Keyboard &keyboard, int key, const QString &backKey, const QString &clearKey)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        keyboard.complete();
        return true;
    case Qt::Key_Escape:
        keyboard.cancel();
        return true;
    case Qt::Key_Backspace:
        keyboard.press(backKey);
        return true;
    case Qt::Key_Delete:
        keyboard.press(clearKey);
        return true;
    default:
        return false;
    }
}

} // namespace quorvale
