// libFuzzer target: any bytes as a realtime frame -> event envelope -> notice (in a language
// the input picks) -> pushed onto a notice list that lives across inputs, and the same bytes
// as a stored list of dismissed keys. Nothing may crash, hang or touch memory it does not own;
// an event either gives a notice or nothing, and the list keeps its rules.
//
// Not part of the CMake build (libFuzzer needs clang). From the project root:
//
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro \
//     tests/fuzz/fuzz_realtime_frame.cpp src/core/json_readers.cpp \
//     src/features/realtime/domain/pos_realtime_models.cpp \
//     src/features/realtime/domain/pos_realtime_events.cpp \
//     src/features/realtime/domain/pos_realtime_notice_list.cpp \
//     src/features/realtime/domain/pos_alert_sounds.cpp \
//     src/features/cashier/data/pos_display_order_label.cpp \
//     src/shared/i18n/pos_i18n.cpp src/shared/i18n/pos_locale.cpp \
//     src/shared/i18n/pos_translations.cpp \
//     $(pkg-config --cflags --libs Qt6Core Qt6Qml) -o /tmp/fuzz_realtime_frame
//
//   mkdir -p /tmp/fuzz_realtime_frame_corpus
//   /tmp/fuzz_realtime_frame -dict=tests/fuzz/realtime_frame.dict -max_total_time=300 \
//     -timeout=10 /tmp/fuzz_realtime_frame_corpus

#include "features/realtime/domain/pos_realtime_events.h"
#include "features/realtime/domain/pos_realtime_notice_list.h"

#include <QJsonDocument>
#include <QSet>

#include <cstdlib>

namespace {

using namespace quorvale;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QList<PosRealtimeNotice> listed;
    static const QStringList languages{"en", "es", "zh-CN", "zh-TW", "ar", "no", "vi"};

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList keys = PosRealtimeNoticeList::decodeAcknowledgedKeys(QString::fromUtf8(bytes));
    check(keys.size() <= PosRealtimeNoticeList::maxAcknowledgedKeys);
    for (const QString &key : keys)
        check(!key.isEmpty() && key == key.trimmed());

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto envelope = PosRealtimeEnvelope::fromJson(document.object());
    if (!envelope)
        return 0;
    const QString language = languages.at(size % languages.size());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    const auto notice = PosRealtimeEvents::noticeFromEvent(*envelope, language, now);
    check(notice.has_value() == PosRealtimeEvents::isNoticeEvent(envelope->eventType));
    if (!notice)
        return 0;
    check(notice->eventId == envelope->eventId && notice->createdAt.isValid());
    check(!notice->resolved && !notice->hiddenFromPopup);

    const auto pushed = PosRealtimeNoticeList::push(listed, *notice, keys);
    check(!pushed.notices.isEmpty() && pushed.notices.size() <= PosRealtimeNoticeList::maxNotices);
    check(pushed.notices.first().eventId == notice->eventId);
    if (keys.contains(PosRealtimeNoticeList::acknowledgementKey(*notice)))
        check(!pushed.announce && pushed.notices.first().hiddenFromPopup);
    // No two listed notices share an event id.
    QSet<qint64> ids;
    for (const PosRealtimeNotice &n : pushed.notices) {
        check(!ids.contains(n.eventId));
        ids.insert(n.eventId);
    }
    listed = pushed.notices;
    return 0;
}
