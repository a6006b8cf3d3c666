#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;

namespace quorvale {

// The guest check button of a settlement bill: asks the service to print the bill's unpaid guest
// check and says how that went, in the given language. One request at a time: the button is
// disabled while it runs. A 401 signs the staff member out and asks the holding dialog to close.
class GuestCheckPrintButtonState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 billId READ billId WRITE setBillId NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(bool printing READ printing NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    explicit GuestCheckPrintButtonState(QObject *parent = nullptr);

    qint64 billId() const { return m_billId; }
    void setBillId(qint64 billId);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    bool printing() const { return m_printing; }
    QString label() const;

    // A press of the button shown by `context`.
    Q_INVOKABLE void press(QQuickItem *context);
    QCoro::Task<> print(QPointer<QQuickItem> context);

signals:
    void changed();
    void closeRequested();

private:
    void setPrinting(bool printing);

    qint64 m_billId = 0;
    QString m_langCode = QStringLiteral("en");
    bool m_printing = false;
};

} // namespace quorvale
