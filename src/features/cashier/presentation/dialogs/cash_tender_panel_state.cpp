/*
 * Keeps the text of a cash amount while it is entered, with caret and selection, and turns keypad
 * presses, quick amounts and hardware keys into edits. Every edit ends in setText(), which stores
 * the text and emits textEdited(); the owner works out the tender and hands it back through
 * setTender(). Due, received and status are taken from that tender, so until it arrives they
 * describe the earlier text. The owner's setters emit only changed(), which keeps this exchange
 * from going round in a loop.
 */
#include "features/cashier/presentation/dialogs/cash_tender_panel_state.h"

#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <QLocale>

namespace quorvale {

QString cashTenderDecimalSeparator(const QString &langCode)
{
    if (langCode.trimmed().isEmpty())
        return QStringLiteral(".");
    // Some scripts write their own separator (Arabic "٫"); the keypad keeps to the two that an
    // amount can be read with.
    const QString point = QLocale(langCode).decimalPoint();
    // German gives "," and English "."; any other separator falls back to ".".
    return point == QLatin1String(",") ? point : QStringLiteral(".");
}

CashTenderPanelState::CashTenderPanelState(QObject *parent) : QObject(parent) {}

void CashTenderPanelState::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    m_langCode = langCode;
    // The separator is kept for append() and chooseQuickAmount(). Text already entered is not
    // rewritten when the language changes.
    m_separator = cashTenderDecimalSeparator(langCode);
    emit changed();
}

void CashTenderPanelState::setCurrency(const QString &currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    emit changed();
}

void CashTenderPanelState::setTender(const CashTenderState &tender)
{
    // The text is compared on its own because setText() changes m_text ahead of the owner. If the
    // owner answers an edit with the same tender as before, the shown text must still go back to
    // it.
    if (tender == m_tender && tender.text == m_text)
        return;
    m_tender = tender;
    // When the owner merely echoes an edit, the texts match and the caret or selection stays.
    // Without this test, each key pressed in the middle of the text would send the caret to the
    // end.
    if (tender.text != m_text) {
        m_text = tender.text;
        m_caret = int(m_text.size());
        m_selectionStart = m_selectionEnd = m_caret;
    }
    emit changed();
}

void CashTenderPanelState::setCanSubmit(bool canSubmit)
{
    if (canSubmit == m_canSubmit)
        return;
    m_canSubmit = canSubmit;
    emit changed();
}

bool CashTenderPanelState::allSelected() const
{
    // Empty text never counts as selected, although its bounds are both 0.
    return !m_text.isEmpty() && m_selectionStart == 0 && m_selectionEnd == m_text.size();
}

QString CashTenderPanelState::text(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QVariantList CashTenderPanelState::quickAmounts() const
{
    QVariantList buttons;
    // chooseQuickAmount() builds its list from the same arguments, so a button's position here is
    // the index it expects.
    for (const qint64 amount : cashTenderQuickAmounts(m_tender.dueMinor, m_currency)) {
        buttons.append(QVariantMap{
            {QStringLiteral("label"), amount == m_tender.dueMinor ? text("settlement.exact")
                                                                 : formatMoneyMinor(amount, m_currency)},
            {QStringLiteral("selected"), m_tender.receivedMinor == amount},
        });
    }
    return buttons;
}

QString CashTenderPanelState::statusTone() const
{
    // There is no default branch, so the compiler can point out a status that is added later and
    // not handled.
    switch (m_tender.status) {
    case CashTenderStatus::invalid:
    case CashTenderStatus::insufficient:
        return QStringLiteral("shortfall");
    case CashTenderStatus::exact:
        return QStringLiteral("exact");
    case CashTenderStatus::changeDue:
        return QStringLiteral("change");
    }
    return QStringLiteral("shortfall");
}

QString CashTenderPanelState::statusLabel() const
{
    switch (m_tender.status) {
    case CashTenderStatus::invalid:
    case CashTenderStatus::insufficient:
        return text("settlement.cash_shortfall");
    case CashTenderStatus::exact:
        return text("settlement.no_change");
    case CashTenderStatus::changeDue:
        return text("settlement.change");
    }
    return {};
}

QString CashTenderPanelState::statusAmount() const
{
    const qint64 received = m_tender.receivedMinor.value_or(0);
    qint64 amount = 0;
    switch (m_tender.status) {
    case CashTenderStatus::invalid:
        // With no usable amount received, the whole due amount is still missing.
        amount = m_tender.dueMinor;
        break;
    case CashTenderStatus::insufficient:
        // Due 1850 with 1000 received shows 850; in the change case below, 2000 received shows
        // 150. Neither carries a sign, as statusLabel() says which one it is.
        amount = std::max<qint64>(m_tender.dueMinor - received, 0);
        break;
    case CashTenderStatus::exact:
        amount = 0;
        break;
    case CashTenderStatus::changeDue:
        amount = std::max<qint64>(received - m_tender.dueMinor, 0);
        break;
    }
    return formatMoneyMinor(amount, m_currency);
}

void CashTenderPanelState::setText(const QString &newText, int caret, bool selectWhole)
{
    m_text = newText;
    m_caret = std::clamp(caret, 0, int(newText.size()));
    m_selectionStart = selectWhole ? 0 : m_caret;
    m_selectionEnd = selectWhole ? int(newText.size()) : m_caret;
    // Text, caret and selection are all in place before the signals go out. The owner may call
    // setTender() from within textEdited(), and it must find the new text here to leave the caret
    // alone.
    emit changed();
    emit textEdited(newText);
}

void CashTenderPanelState::append(const QString &character)
{
    if (character.size() != 1)
        return;
    // The edit is built on a copy, so a refused character leaves both the text and the selection
    // untouched.
    QString current = m_text;
    int at = std::clamp(m_caret, 0, int(current.size()));
    if (hasSelection()) {
        // The bounds are sorted first, so a selection works in either direction.
        const int from = std::clamp(std::min(m_selectionStart, m_selectionEnd), 0, int(current.size()));
        const int to = std::clamp(std::max(m_selectionStart, m_selectionEnd), 0, int(current.size()));
        current.remove(from, to - from);
        at = from;
    }
    QString inserted = character;
    if (character == QLatin1String(".") || character == QLatin1String(",")) {
        // Checked after the selection is removed: with all of "12.50" selected, a separator is
        // accepted and starts a new amount.
        if (current.contains(QLatin1Char('.')) || current.contains(QLatin1Char(',')))
            return;
        // Either key writes the separator of the language, so the text does not depend on which
        // one was pressed.
        inserted = m_separator;
        // A leading separator gets a zero in front, giving "0." with the caret behind it.
        if (current.isEmpty()) {
            current = QStringLiteral("0");
            at = 1;
        }
    } else if (character.at(0) < u'0' || character.at(0) > u'9') {
        return;
    }
    // With "125" and the caret at 2, a "." gives "12.5" and the caret moves to 3.
    const QString next = current.left(at) + inserted + current.mid(at);
    if (!cashTenderInputAccepted(next))
        return;
    setText(next, at + int(inserted.size()), false);
}

void CashTenderPanelState::backspace()
{
    QString next = m_text;
    int at = 0;
    if (hasSelection()) {
        const int from = std::clamp(std::min(m_selectionStart, m_selectionEnd), 0, int(next.size()));
        const int to = std::clamp(std::max(m_selectionStart, m_selectionEnd), 0, int(next.size()));
        next.remove(from, to - from);
        at = from;
    } else {
        const int caret = std::clamp(m_caret, 0, int(next.size()));
        // At the start of the text there is nothing to delete, and the owner is not told of an
        // edit.
        if (caret == 0)
            return;
        // From "12.5" with the caret at 3 this leaves "125" and the caret at 2.
        next.remove(caret - 1, 1);
        at = caret - 1;
    }
    setText(next, at, false);
}

void CashTenderPanelState::clear()
{
    setText(QString(), 0, false);
}

void CashTenderPanelState::selectAll()
{
    // Selecting and moving the caret, here and in placeCaret(), bypass setText() because the text
    // stays the same and the owner has nothing to recompute.
    m_caret = int(m_text.size());
    m_selectionStart = 0;
    m_selectionEnd = m_caret;
    emit changed();
}

void CashTenderPanelState::placeCaret(int position)
{
    m_caret = std::clamp(position, 0, int(m_text.size()));
    m_selectionStart = m_selectionEnd = m_caret;
    emit changed();
}

void CashTenderPanelState::chooseQuickAmount(int index)
{
    const QList<qint64> amounts = cashTenderQuickAmounts(m_tender.dueMinor, m_currency);
    // The list is computed again from the current due amount, so an index from buttons drawn
    // earlier may no longer fit.
    if (index < 0 || index >= amounts.size())
        return;
    const QString amountText = formatCashTenderInput(amounts.at(index), m_currency, m_separator);
    // The amount is left selected as a whole, so the next digit replaces it instead of extending
    // it.
    setText(amountText, int(amountText.size()), true);
}

bool CashTenderPanelState::handleKey(int key, const QString &typed)
{
    switch (key) {
    case Qt::Key_Escape:
        emit cancelRequested();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter counts as handled even when the amount cannot be submitted, so it is not passed on
        // to something else.
        if (m_canSubmit)
            emit submitRequested();
        return true;
    case Qt::Key_Backspace:
        backspace();
        return true;
    case Qt::Key_Delete:
        // Delete empties the whole entry, unlike a text field's usual removal of the character
        // after the caret.
        clear();
        return true;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        append(QStringLiteral("."));
        return true;
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Qt numbers the digit keys in sequence, so the distance from Key_0 is the digit itself.
        append(QString(QChar(u'0' + (key - Qt::Key_0))));
        return true;
    }
    // A keypad's decimal key can arrive as its text alone.
    if (typed == QLatin1String(".") || typed == QLatin1String(",")) {
        append(QStringLiteral("."));
        return true;
    }
    return false;
}

} // namespace quorvale
