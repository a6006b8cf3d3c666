#pragma once

#include "features/shifts/presentation/shift_report_row.h"

#include <QJsonObject>
#include <QString>

namespace quorvale {

// The Z report of a shift that was just closed, read from the service's close answer. It only
// displays; missing keys read as 0 amounts, "Method" and no shift number.
class ZReportDialog
{
public:
    ZReportDialog(QJsonObject closeAnswer, QString fallbackCurrency);

    // The shift's three-letter currency, else the fallback's, else EUR.
    QString currency() const;
    QString title(const QString &langCode) const;
    QString subtitle(const QString &langCode) const;
    // Opening, expected and counted cash.
    QList<ShiftReportRow> cashRows(const QString &langCode) const;
    // One row per payment summary, in the answer's order.
    QList<ShiftReportRow> summaryRows(const QString &langCode) const;
    QString emptyText(const QString &langCode) const;

private:
    QJsonObject shift() const;

    QJsonObject m_answer;
    QString m_fallbackCurrency;
};

} // namespace quorvale
