#pragma once

#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <optional>

class QQuickItem;

namespace quorvale {

constexpr int posStaffNumberMaxLength = 32;

// A staff number: capital letters A to Z, digits and "-", at most 32 of them. Surrounding white
// space goes, letters become capitals, anything else is dropped.
QString normalizePosStaffNumber(const QString &text);
// True when the text, in capitals, is exactly one of A-Z, 0-9 or "-" (so "a" counts, "" and "ab"
// do not).
bool isPosStaffNumberCharacter(const QString &character);

// The four rows of keys; "clear" and "back" are function keys.
const QList<QStringList> &posStaffNumberKeyRows();

struct PosStaffNumberKeyboardMetrics {
    bool compact = false; // screens less than 560 high
    int keyHeight = 44;
    int innerMargin = 20;
    int sectionGap = 14; // after the header and after the display
    int bottomGap = 12;  // above Cancel and Done

    bool operator==(const PosStaffNumberKeyboardMetrics &) const = default;
};
PosStaffNumberKeyboardMetrics posStaffNumberKeyboardMetrics(const QSizeF &screen);

// The staff number keyboard's state: finishes its session with the number (never empty) or
// dismisses it.
class PosStaffNumberKeyboardDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showPosStaffNumberKeyboard")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY valueChanged)
    Q_PROPERTY(bool canComplete READ canComplete NOTIFY valueChanged)
    // {label, flex, functionKey, text, icon, tooltip} per key.
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY langCodeChanged)
    Q_PROPERTY(QString clearTooltip READ clearTooltip NOTIFY langCodeChanged)
    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY metricsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY metricsChanged)
    Q_PROPERTY(int keyHeight READ keyHeight NOTIFY metricsChanged)
    Q_PROPERTY(int innerMargin READ innerMargin NOTIFY metricsChanged)
    Q_PROPERTY(int sectionGap READ sectionGap NOTIFY metricsChanged)
    Q_PROPERTY(int bottomGap READ bottomGap NOTIFY metricsChanged)
    // The language of the inline texts (the clear key's tooltip).
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY langCodeChanged)
public:
    PosStaffNumberKeyboardDialogState(const QString &initialValue, const QString &title,
                                      QObject *parent = nullptr);

    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString counterText() const;
    bool canComplete() const { return !m_value.isEmpty(); }
    QVariantList rowsForView() const;
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    QString clearTooltip() const;

    QSizeF screenSize() const { return m_screenSize; }
    void setScreenSize(const QSizeF &size);
    bool compact() const { return m_metrics.compact; }
    int keyHeight() const { return m_metrics.keyHeight; }
    int innerMargin() const { return m_metrics.innerMargin; }
    int sectionGap() const { return m_metrics.sectionGap; }
    int bottomGap() const { return m_metrics.bottomGap; }

    Q_INVOKABLE void press(const QString &label);
    // A key-down or key-repeat event; false when the event should pass on.
    Q_INVOKABLE bool handleKey(int key, const QString &text);
    // Done; nothing happens while the value is empty.
    Q_INVOKABLE void complete();
    Q_INVOKABLE void cancel();

signals:
    void valueChanged();
    void metricsChanged();
    void langCodeChanged();
    void focusRequested();

private:
    void setValue(const QString &value);

    QString m_title;
    QString m_value;
    QString m_langCode = QStringLiteral("es");
    QSizeF m_screenSize;
    PosStaffNumberKeyboardMetrics m_metrics;
};

// Opens the staff number keyboard over the window of `context`; a tap outside does not close it.
// Gives the staff number (never empty), or nothing when the user cancels.
QCoro::Task<std::optional<QString>> showPosStaffNumberKeyboard(QPointer<QQuickItem> context,
                                                               QString initialValue,
                                                               QString title);

} // namespace quorvale
