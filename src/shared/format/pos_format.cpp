/*
 * Gives QML the money functions of the namespace; the quorvale:: prefix keeps each method from
 * calling itself, as its own name would be found first.
 */
#include "shared/format/pos_format.h"

#include "quorvale_core/money_format.h"

namespace quorvale {

PosFormat::PosFormat(QObject *parent) : QObject(parent) { }

QString PosFormat::formatMoneyMinor(qint64 minor, const QString &currencyCode) const
{
    return quorvale::formatMoneyMinor(minor, currencyCode);
}

QString PosFormat::minorToMajorString(qint64 minor, const QString &currencyCode) const
{
    return quorvale::minorToMajorString(minor, currencyCode);
}

} // namespace quorvale
