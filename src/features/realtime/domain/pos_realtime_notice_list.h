#pragma once

#include "features/realtime/domain/pos_realtime_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvale {

// The rules of the notice list, newest first: what a new notice replaces, hides or is hidden
// by, and the keys that remember dismissed matters. Pure; the controller keeps the list.
struct PosRealtimeNoticeList {
    static constexpr int maxNotices = 50;
    static constexpr int maxAcknowledgedKeys = 100;

    struct Push {
        QList<PosRealtimeNotice> notices;
        // Neither a repeat of an open matter nor a matter dismissed before.
        bool announce = false;
    };
    // The incoming notice replaces every listed one of the same matter; it comes in hidden from
    // the shelf when its matter was dismissed before, or when an open notice it repeats was
    // snoozed. Several pushed as one change pass the list as it was before the first of them as
    // `held`: a matter open there is a repeat too, even where an earlier push of the same
    // change replaced it meanwhile (two additions of one order replace each other in turn).
    static Push push(const QList<PosRealtimeNotice> &listed, const PosRealtimeNotice &incoming,
                     const QStringList &acknowledgedKeys,
                     const QList<PosRealtimeNotice> &held = {});

    // The matter a notice is remembered by once dismissed ("order.created:order:815").
    static QString acknowledgementKey(const PosRealtimeNotice &notice);
    // A stored JSON list of texts: trimmed, blanks and repeats dropped, at most 100; anything
    // else gives no keys.
    static QStringList decodeAcknowledgedKeys(const std::optional<QString> &text);
    // `key` moved (or added) to the newest end, the oldest dropped beyond 100.
    static QStringList remember(QStringList keys, const QString &key);
};

} // namespace quorvale
