#pragma once

#include "shared/printing/profiles/pos_printer_profile.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorvale {

// checking: not known yet, or one failure so far.
enum class POSPrinterHealthStatus { checking, healthy, unreachable };

// The health of one printer profile.
struct POSPrinterHealthEntry {
    NetworkESCPOSPrinterProfile profile;
    POSPrinterHealthStatus status = POSPrinterHealthStatus::checking;
    int failureCount = 0;
    // Cleaned text of the last failure; empty after a success.
    QString reason;
    std::optional<QDateTime> lastCheckedAt;
    std::optional<QDateTime> lastSuccessAt;
    // The last failure came from a real print rather than a probe.
    bool actualPrintFailure = false;

    bool operator==(const POSPrinterHealthEntry &) const = default;
};

struct POSPrinterHealthState {
    bool loaded = false;
    bool checking = false;
    // One entry per printable profile, in profile order; profile ids are unique.
    QList<POSPrinterHealthEntry> entries;
    // Raised each time the first printer becomes unreachable while none was.
    int failureEpisode = 0;

    const POSPrinterHealthEntry *entry(const QString &profileId) const;

    QList<POSPrinterHealthEntry> configured() const { return entries; }
    QList<POSPrinterHealthEntry> unreachable() const;
    bool hasAlert() const;
    bool hasActualPrintFailure() const;
    bool allUnavailable() const;
    // The service's printer ids among the healthy entries; profiles made on this terminal have
    // no numeric id and never count.
    QSet<qint64> readyPrinterIds() const;

    bool operator==(const POSPrinterHealthState &) const = default;
};

// A failure text as staff see it: without an "Exception:" or "StateError:" label, trimmed, at
// most 240 characters, and a plain sentence when nothing is left.
QString cleanPrinterHealthReason(const QString &text);

} // namespace quorvale
