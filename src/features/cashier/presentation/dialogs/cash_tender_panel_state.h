#pragma once

#include "features/checkout/domain/cash_tender.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// The decimal separator of cash entry in a language: the language's own when it is "." or ",",
// else "." (a keypad only ever types those two, and amounts are read with them).
QString cashTenderDecimalSeparator(const QString &langCode);

// The editing behind the cash tender panel: the typed text with its caret or selection, the
// keypad, quick amounts and hardware keys, and what the status card says. It hands every
// accepted edit to its owner (textEdited), which answers with the new tender (setTender).
class CashTenderPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the dialog that collects cash")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int caret READ caret NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString decimalSeparator READ decimalSeparator NOTIFY changed)
    // {label, selected} per quick amount.
    Q_PROPERTY(QVariantList quickAmounts READ quickAmounts NOTIFY changed)
    // "shortfall", "exact" or "change".
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusAmount READ statusAmount NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
public:
    // The width from which the amount and the keypad stand side by side.
    static constexpr qreal sideBySideWidth = 620;

    explicit CashTenderPanelState(QObject *parent = nullptr);

    // The owner's side.
    void setLangCode(const QString &langCode);
    void setCurrency(const QString &currency);
    // A tender whose text differs from the shown one replaces it, caret at the end.
    void setTender(const CashTenderState &tender);
    // Enter submits only while the owner accepts the amount.
    void setCanSubmit(bool canSubmit);
    const CashTenderState &tender() const { return m_tender; }

    QString text() const { return m_text; }
    int caret() const { return m_caret; }
    bool hasSelection() const { return m_selectionStart != m_selectionEnd; }
    bool allSelected() const;
    QString currency() const { return m_currency; }
    QString decimalSeparator() const { return m_separator; }
    QVariantList quickAmounts() const;
    QString statusTone() const;
    QString statusLabel() const;
    QString statusAmount() const;
    bool canSubmit() const { return m_canSubmit; }

    Q_INVOKABLE static bool sideBySide(qreal width) { return width >= sideBySideWidth; }

    // One typed character: a digit, "." or ",".
    Q_INVOKABLE void append(const QString &character);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void placeCaret(int position);
    Q_INVOKABLE void chooseQuickAmount(int index);
    // A key pressed while the panel has focus; false when it is not the panel's.
    Q_INVOKABLE bool handleKey(int key, const QString &text);

signals:
    void changed();
    void textEdited(const QString &text);
    void submitRequested();
    void cancelRequested();

private:
    void setText(const QString &text, int caret, bool selectWhole);
    QString text(const char *key) const;

    QString m_langCode;
    QString m_currency = QStringLiteral("EUR");
    QString m_separator = QStringLiteral(".");
    CashTenderState m_tender;
    QString m_text;
    int m_caret = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    bool m_canSubmit = false;
};

} // namespace quorvale
