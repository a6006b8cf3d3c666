/*
 * Turns arbitrary text into the part a keyboard type permits, and counts, masks or shortens text
 * by code point. The sanitiser and the counter share one walker, which hands each code point to a
 * callback and stops when the callback returns false, so a surrogate pair is kept, dropped or
 * counted as a unit. Names and enumerators convert in both directions through one table. Nothing
 * is remembered between calls, so a result depends on the arguments alone.
 */
#include "shared/presentation/keyboard/pos_virtual_input.h"

#include <QStringView>

namespace quorvale {

namespace {

struct TypeName {
    PosVirtualKeyboardType type;
    const char *name;
};

// An enumerator without an entry here would be named "text" by the first lookup below and could
// not be found by the second.
constexpr TypeName typeNames[] = {
    {PosVirtualKeyboardType::text, "text"},
    {PosVirtualKeyboardType::search, "search"},
    {PosVirtualKeyboardType::email, "email"},
    {PosVirtualKeyboardType::password, "password"},
    {PosVirtualKeyboardType::code, "code"},
    {PosVirtualKeyboardType::decimal, "decimal"},
    {PosVirtualKeyboardType::integer, "integer"},
    {PosVirtualKeyboardType::networkAddress, "networkAddress"},
};

// Case-sensitive ASCII ranges: accented letters are not letters here.
bool isAsciiAlphanumeric(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

bool isOneOf(char32_t c, std::u32string_view set)
{
    return set.find(c) != std::u32string_view::npos;
}

// Walks `text` by code point: a high surrogate followed by a low one is one code point, any other
// unit stands alone.
template <class Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        char32_t codePoint = text[i].unicode();
        // The bounds test must come before the read of text[i + 1]; a high surrogate at the very
        // end is passed on alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (!visit(codePoint, text.mid(i, length)))
            return;
        i += length;
    }
}

} // namespace

QString posVirtualKeyboardTypeName(PosVirtualKeyboardType type)
{
    for (const TypeName &entry : typeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("text");
}

std::optional<PosVirtualKeyboardType> posVirtualKeyboardTypeFromName(const QString &name)
{
    // The comparison is exact, so "Email" or an empty name gives nullopt, with no fallback to
    // text.
    for (const TypeName &entry : typeNames) {
        if (name == QLatin1String(entry.name))
            return entry.type;
    }
    return std::nullopt;
}

bool posVirtualKeyboardIsNumeric(PosVirtualKeyboardType type)
{
    return type == PosVirtualKeyboardType::decimal || type == PosVirtualKeyboardType::integer;
}

bool posVirtualKeyboardSupportsSystemInput(PosVirtualKeyboardType type)
{
    return type == PosVirtualKeyboardType::text || type == PosVirtualKeyboardType::search;
}

QString sanitizePosVirtualInput(const QString &text, PosVirtualKeyboardType type, int maxLength)
{
    QString accepted;
    int count = 0;
    bool separatorTaken = false;
    // Accepting a decimal separator sets separatorTaken, so this must run once per code point and
    // in order: "1.2,3" becomes "1.23".
    auto accepts = [&](char32_t c) {
        switch (type) {
        case PosVirtualKeyboardType::text:
        case PosVirtualKeyboardType::search:
        case PosVirtualKeyboardType::password:
            // Drops control characters below the space, and DEL. Line breaks go too, so pasted
            // lines are joined.
            return c >= 0x20 && c != 0x7F;
        case PosVirtualKeyboardType::email:
            return isAsciiAlphanumeric(c) || isOneOf(c, U"@._+-");
        case PosVirtualKeyboardType::code:
            return isAsciiAlphanumeric(c) || isOneOf(c, U"._-/");
        case PosVirtualKeyboardType::networkAddress:
            return isAsciiAlphanumeric(c) || isOneOf(c, U".:-_[]");
        case PosVirtualKeyboardType::integer:
            return c >= U'0' && c <= U'9';
        case PosVirtualKeyboardType::decimal:
            if (c >= U'0' && c <= U'9')
                return true;
            // One separator, kept as typed: "1,5" stays with its comma.
            if ((c == U'.' || c == U',') && !separatorTaken) {
                separatorTaken = true;
                return true;
            }
            return false;
        }
        return false;
    };
    forEachCodePoint(text, [&](char32_t c, QStringView units) {
        if (!accepts(c))
            return true;
        accepted.append(units);
        ++count;
        // Only accepted code points count towards the limit: "a1b2" as integer with maxLength 2
        // gives "12".
        return !(maxLength > 0 && count == maxLength);
    });
    return accepted;
}

int posCodePointCount(const QString &text)
{
    int count = 0;
    forEachCodePoint(text, [&](char32_t, QStringView) {
        ++count;
        return true;
    });
    return count;
}

QString posWithoutLastCodePoint(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype n = text.size();
    // The length test guards the read of text[n - 2]; a lone low surrogate is removed as a single
    // unit.
    const bool pair = n >= 2 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate();
    return text.left(n - (pair ? 2 : 1));
}

QString posObscuredText(const QString &text)
{
    return QString(posCodePointCount(text), QChar(0x2022));
}

} // namespace quorvale
