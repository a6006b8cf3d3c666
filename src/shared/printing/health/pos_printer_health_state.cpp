/*
 * Answers questions about a health state by scanning its entries, changing nothing, and turns raw
 * error texts into short reasons. The alert queries look only at the status, so a printer with a
 * single failed probe, still checking, raises no alert.
 */
#include "shared/printing/health/pos_printer_health_state.h"

#include <QRegularExpression>

namespace quorvale {

const POSPrinterHealthEntry *POSPrinterHealthState::entry(const QString &profileId) const
{
    // The pointer leads into this state's own list; copy the entry if the state may be replaced
    // while it is in use.
    for (const auto &candidate : entries) {
        if (candidate.profile.id == profileId)
            return &candidate;
    }
    return nullptr;
}

QList<POSPrinterHealthEntry> POSPrinterHealthState::unreachable() const
{
    QList<POSPrinterHealthEntry> out;
    for (const auto &candidate : entries) {
        if (candidate.status == POSPrinterHealthStatus::unreachable)
            out.append(candidate);
    }
    return out;
}

bool POSPrinterHealthState::hasAlert() const
{
    return std::any_of(entries.begin(), entries.end(), [](const auto &e) {
        return e.status == POSPrinterHealthStatus::unreachable;
    });
}

bool POSPrinterHealthState::hasActualPrintFailure() const
{
    return std::any_of(entries.begin(), entries.end(), [](const auto &e) {
        return e.status == POSPrinterHealthStatus::unreachable && e.actualPrintFailure;
    });
}

bool POSPrinterHealthState::allUnavailable() const
{
    // all_of is true for an empty list, so without this test having no printers would read as all
    // being down.
    return !entries.isEmpty()
        && std::all_of(entries.begin(), entries.end(), [](const auto &e) {
               return e.status == POSPrinterHealthStatus::unreachable;
           });
}

QSet<qint64> POSPrinterHealthState::readyPrinterIds() const
{
    QSet<qint64> ids;
    for (const auto &candidate : entries) {
        if (candidate.status != POSPrinterHealthStatus::healthy)
            continue;
        bool ok = false;
        // " 17 " gives 17; "abc", "0" and "-3" are left out.
        const qint64 id = candidate.profile.id.trimmed().toLongLong(&ok);
        if (ok && id > 0)
            ids.insert(id);
    }
    return ids;
}

QString cleanPrinterHealthReason(const QString &text)
{
    static const QRegularExpression label(QStringLiteral("^(Exception|StateError):\\s*"));
    QString cleaned = text;
    cleaned.remove(label);
    cleaned = cleaned.trimmed();
    // A text of only "Exception: " ends up empty here and gets the plain sentence.
    if (cleaned.isEmpty())
        return QStringLiteral("Printer is not reachable.");
    if (cleaned.size() > 240)
        cleaned.truncate(240);
    return cleaned;
}

} // namespace quorvale
