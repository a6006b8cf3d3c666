#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

// The value of an input field, owned by the screen that asks for it; fields only read and write
// it. Screens keep one per field and read `text` when they submit.
class PosTextController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit PosTextController(QObject *parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit textChanged();
    }

signals:
    void textChanged();

private:
    QString m_text;
};

} // namespace quorvale
