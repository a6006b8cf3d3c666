/*
 * Holds the value, key layout and sizes behind an on-screen keyboard for staff numbers, and opens
 * it as a dialog. The starting value is normalised once in the constructor. After that, taps go
 * straight to press and typed characters reach it through handleKey, and both change the value
 * through setValue. The session ends through complete or cancel, and the coroutine at the end
 * turns that outcome into an optional string.
 */
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"

#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_virtual_input.h"

#include <QQuickItem>

namespace quorvale {

namespace {

// These labels tie the two function keys in the rows to press and handleKey. Being longer than one
// character, they cannot equal a typed character.
const QString clearKey = QStringLiteral("clear");
const QString backKey = QStringLiteral("back");

bool isStaffNumberUnit(QChar c)
{
    // Accepts capitals only, so callers convert to upper case first; accented letters fail too.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
}

} // namespace

QString normalizePosStaffNumber(const QString &text)
{
    QString out;
    for (QChar c : text.trimmed().toUpper()) {
        if (isStaffNumberUnit(c)) {
            out.append(c);
            // Only kept characters count towards the limit: " ab-1 2" gives "AB-12", which uses 5
            // of the 32.
            if (out.size() == posStaffNumberMaxLength)
                break;
        }
    }
    return out;
}

bool isPosStaffNumberCharacter(const QString &character)
{
    const QString upper = character.toUpper();
    return upper.size() == 1 && isStaffNumberUnit(upper.front());
}

const QList<QStringList> &posStaffNumberKeyRows()
{
    static const QList<QStringList> rows = {
        QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
        QStringList{"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"},
        QStringList{"A", "S", "D", "F", "G", "H", "J", "K", "L", "-"},
        QStringList{"Z", "X", "C", "V", "B", "N", "M", clearKey, backKey},
    };
    return rows;
}

PosStaffNumberKeyboardMetrics posStaffNumberKeyboardMetrics(const QSizeF &screen)
{
    PosStaffNumberKeyboardMetrics metrics;
    // Exactly 560 is not compact. An unset QSizeF has height -1 and is, so the dialog starts with
    // 39-high keys until a screen size arrives.
    metrics.compact = screen.height() < 560;
    metrics.keyHeight = metrics.compact ? 39 : 44;
    metrics.innerMargin = metrics.compact ? 16 : 20;
    metrics.sectionGap = metrics.compact ? 10 : 14;
    metrics.bottomGap = metrics.compact ? 8 : 12;
    return metrics;
}

PosStaffNumberKeyboardDialogState::PosStaffNumberKeyboardDialogState(const QString &initialValue,
                                                                     const QString &title,
                                                                     QObject *parent)
    : PosDialogSession(parent),
      m_title(title),
      m_value(normalizePosStaffNumber(initialValue)),
      m_metrics(posStaffNumberKeyboardMetrics(QSizeF()))
{
}

QString PosStaffNumberKeyboardDialogState::counterText() const
{
    return QStringLiteral("%1/%2").arg(m_value.size()).arg(posStaffNumberMaxLength);
}

QVariantList PosStaffNumberKeyboardDialogState::rowsForView() const
{
    QVariantList rows;
    for (const QStringList &row : posStaffNumberKeyRows()) {
        QVariantList keys;
        for (const QString &label : row) {
            const bool function = label == clearKey || label == backKey;
            QString icon;
            if (function)
                icon = label == clearKey ? QStringLiteral("clear_all") : QStringLiteral("backspace");
            keys.append(QVariantMap{{QStringLiteral("label"), label},
                                    {QStringLiteral("flex"), 1},
                                    {QStringLiteral("functionKey"), function},
                                    {QStringLiteral("text"), function ? QString() : label},
                                    {QStringLiteral("icon"), icon},
                                    {QStringLiteral("tooltip"),
                                     label == clearKey ? clearTooltip() : QString()}});
        }
        // The QVariant wrapper adds the row as one nested list; appending the QVariantList itself
        // would join its keys onto the outer list.
        rows.append(QVariant(keys));
    }
    return rows;
}

void PosStaffNumberKeyboardDialogState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit langCodeChanged();
}

QString PosStaffNumberKeyboardDialogState::clearTooltip() const
{
    return posAdhocTextForLang(m_langCode, QStringLiteral("Clear staff number"),
                               QStringLiteral("Borrar número de empleado"),
                               QStringLiteral("清空工号"), QStringLiteral("清除工號"));
}

void PosStaffNumberKeyboardDialogState::setScreenSize(const QSizeF &size)
{
    if (size == m_screenSize)
        return;
    m_screenSize = size;
    const auto next = posStaffNumberKeyboardMetrics(size);
    // Going from 800 to 700 high stores the new size but emits nothing, because both heights give
    // equal metrics.
    if (next == m_metrics)
        return;
    m_metrics = next;
    emit metricsChanged();
}

// Appends a label as given, so it must come from the key rows or have been checked first, as
// handleKey does.
void PosStaffNumberKeyboardDialogState::press(const QString &label)
{
    if (!isOpen())
        return;
    emit focusRequested();
    // The function keys are tested before the length, so both still work when the value is full.
    // Back on an empty value leaves it empty, and setValue then emits nothing.
    if (label == clearKey)
        setValue(QString());
    else if (label == backKey)
        setValue(m_value.left(m_value.size() - 1));
    else if (m_value.size() < posStaffNumberMaxLength)
        setValue(m_value + label);
}

bool PosStaffNumberKeyboardDialogState::handleKey(int key, const QString &text)
{
    if (!isOpen())
        return false;
    if (handlePosKeyboardControlKey(*this, key, backKey, clearKey))
        return true;
    const QString upper = text.toUpper();
    if (!isPosStaffNumberCharacter(upper))
        return false;
    // Passes on the capital, so "a" adds "A". At 32 characters press adds nothing, yet the event
    // still counts as handled.
    press(upper);
    return true;
}

void PosStaffNumberKeyboardDialogState::complete()
{
    if (canComplete())
        finish(m_value);
}

void PosStaffNumberKeyboardDialogState::cancel()
{
    dismiss();
}

void PosStaffNumberKeyboardDialogState::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    // The counter and canComplete are derived from the value and refresh on this same signal.
    emit valueChanged();
}

// Takes its arguments by value because the coroutine may outlive the caller's variables while the
// dialog is open.
QCoro::Task<std::optional<QString>> showPosStaffNumberKeyboard(QPointer<QQuickItem> context,
                                                               QString initialValue, QString title)
{
    auto state = std::make_unique<PosStaffNumberKeyboardDialogState>(initialValue, title);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("shared/presentation/keyboard/PosStaffNumberKeyboardDialog.qml"));
    const auto value = co_await PosDialogHost::open(context, url, std::move(state));
    if (!value || value->toString().isEmpty())
        co_return std::nullopt;
    co_return value->toString();
}

} // namespace quorvale
