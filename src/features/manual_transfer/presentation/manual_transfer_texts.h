#pragma once

#include "features/manual_transfer/domain/manual_transfer_request.h"
#include "shared/time/pos_time_formatter.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantList>

namespace quorvale {

// The label of a request status; the empty status is the service's active set.
QString manualTransferStatusLabel(const QString &langCode, const QString &status);

// The colour and icon that mark a status.
struct ManualTransferStatusLook {
    QColor color;
    QString icon;
};
ManualTransferStatusLook manualTransferStatusLook(const QString &status);

// One line of a request's detail: the label, the value staff can copy, and whether it is the
// figure to check first.
struct ManualTransferDetailRow {
    QString label;
    QString value;
    bool emphasised = false;
    bool operator==(const ManualTransferDetailRow &) const = default;
};
// Status, amount, reference and order always; table, bank data, submission time and rejection
// reason only when the request has them.
QList<ManualTransferDetailRow> manualTransferDetailRows(const QString &langCode,
    const ManualTransferRequest &request, const PosDateTimePreferences &preferences);

// The banner that asks for an open shift before a decision, and its button.
QString manualTransferShiftBannerText(const QString &langCode);
QString manualTransferShiftBannerButton(const QString &langCode);

// The date and time preferences of a session record.
struct PosSessionState;
PosDateTimePreferences manualTransferTimePreferences(const PosSessionState &session);

} // namespace quorvale
