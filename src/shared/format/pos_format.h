#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvale {

// Money text for views: QML formats through here, never in JavaScript. Stateless.
class PosFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PosFormat(QObject *parent = nullptr);

    Q_INVOKABLE QString formatMoneyMinor(qint64 minor, const QString &currencyCode) const;
    Q_INVOKABLE QString minorToMajorString(qint64 minor, const QString &currencyCode) const;
};

} // namespace quorvale
