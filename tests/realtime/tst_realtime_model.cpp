/*
 * Checks the realtime feature in four steps: how notices and envelopes are classified and parsed,
 * how sounds, locales and waiter texts are looked up, what the default platform sends to its
 * outputs, and how the controller turns settings into announcements. Qt Test fills a table from
 * each method ending in _data, then runs the method of the same name once per row. The platform
 * and controller parts use recording doubles and compare whole call lists, so an extra, missing or
 * reordered call fails. Each such test builds its own rig, so no preference or recorded call
 * passes from one row to the next.
 */
#include "features/realtime/data/default_pos_realtime_platform.h"
#include "features/realtime/data/qt_realtime_outputs.h"
#include "features/realtime/domain/pos_alert_sounds.h"
#include "features/realtime/domain/pos_realtime_models.h"
#include "realtime/realtime_test_scope.h"
#include "support/qcoro_test.h"
#include "support/settled.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Fixes the event type and ids and leaves only the three texts to the caller. Fields not set here
// keep their defaults, so a test that needs another one, such as resolved, sets it on the returned
// copy.
PosRealtimeNotice orderNotice(const QString &status, const QString &mode, const QString &payment)
{
    PosRealtimeNotice notice;
    notice.eventId = 10;
    notice.eventType = QStringLiteral("order.created");
    notice.orderId = 5;
    notice.orderStatus = status;
    notice.acceptanceMode = mode;
    notice.paymentStatus = payment;
    return notice;
}

// Malformed JSON gives a null document, and its object() is empty. A typo in a row therefore acts
// like an empty payload and does not fail at this point.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// The platform owns both sinks through the unique_ptrs, and the raw pointers only let tests
// inspect them while the rig lives. Members are initialised in declaration order, so sound and
// speech must stay above platform, which takes them in its initialiser.
struct PlatformRig {
    RecordingAlertSoundSink *sound = new RecordingAlertSoundSink;
    RecordingSpeechSink *speech = new RecordingSpeechSink;
    // The 80 ms is the longest playAlert waits for a sound to end. The alert rows rely on it: a 5
    // ms sound finishes well inside it, while one that never ends runs into it.
    DefaultPOSRealtimePlatform platform{std::unique_ptr<POSAlertSoundSink>(sound),
                                        std::unique_ptr<POSSpeechSink>(speech),
                                        std::chrono::milliseconds(80)};
};

} // namespace

// Qt Test finds the test methods through the private slots section, so a new test must be declared
// there to run at all.
class TestRealtimeModel : public QObject
{
    Q_OBJECT
private slots:
    void noticeKinds_data()
    {
        // The values of every row are streamed in the order in which the columns are added, and
        // QFETCH must name the same types. Adding or moving a column means changing all rows.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("payFirst");
        QTest::addColumn<bool>("accept");

        // Under auto_paid a partly paid order asks for payment and not for acceptance. Once the
        // status is paid, as two rows below, the two answers swap.
        QTest::newRow("auto-paid, partially paid") << "submitted" << "auto_paid"
                                                   << "partially_paid" << false << true << false;
        QTest::newRow("auto-paid, partial") << "submitted" << "auto_paid" << "partial" << false
                                            << true << false;
        QTest::newRow("auto-paid, paid") << "submitted" << "auto_paid" << "paid" << false << false
                                         << true;
        // With manual acceptance an unpaid order can be accepted straight away, so payment is not
        // asked for first.
        QTest::newRow("manual acceptance, unpaid") << "submitted" << "manual" << "unpaid" << false
                                                   << false << true;
        // The capital S alone makes the status unknown, so neither question applies.
        QTest::newRow("texts compare exactly") << "Submitted" << "auto_paid" << "unpaid" << false
                                               << false << false;
        QTest::newRow("accepted already") << "accepted" << "auto_paid" << "unpaid" << false
                                          << false << false;
        // A resolved notice asks for nothing, even though its order still reads submitted.
        QTest::newRow("resolved") << "submitted" << "auto_paid" << "unpaid" << true << false
                                  << false;
    }
    void noticeKinds()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(QString, payment);
        QFETCH(bool, resolved);
        PosRealtimeNotice notice = orderNotice(status, mode, payment);
        notice.resolved = resolved;
        QFETCH(bool, payFirst);
        QCOMPARE(notice.requiresPaymentBeforeAcceptance(), payFirst);
        QFETCH(bool, accept);
        QCOMPARE(notice.requiresOrderAcceptance(), accept);
    }

    void batchAndTransferKindsEndWithResolution()
    {
        PosRealtimeNotice batch;
        batch.eventType = QStringLiteral("order.item_batch.submitted");
        batch.orderId = 3;
        batch.batchNo = QStringLiteral("B7");
        batch.batchStatus = QStringLiteral("submitted");
        // The positive check comes first so that the next one can only fail on the batch number,
        // the single field changed in between.
        QVERIFY(batch.requiresItemBatchDecision());
        batch.batchNo.clear();
        QVERIFY(!batch.requiresItemBatchDecision());

        PosRealtimeNotice transfer;
        transfer.eventType = QStringLiteral("payment.manual_transfer.proof_submitted");
        transfer.manualTransferRequestId = 4;
        QVERIFY(transfer.requiresManualTransferReview());
        // copyWith leaves transfer itself untouched, so only the resolved copy stops asking for a
        // review.
        QVERIFY(!transfer.copyWith({.resolved = true}).requiresManualTransferReview());
        // A transfer notice carries no order status, so it must not be taken for an order to
        // accept as well.
        QVERIFY(!transfer.requiresOrderAcceptance());
    }

    void copyWithKeepsEveryOtherField()
    {
        // The fields set below are ones the patch does not mention. Without distinct values in
        // them, a copy that dropped them could still equal the expected notice.
        PosRealtimeNotice notice = orderNotice("submitted", "manual", "unpaid");
        notice.createdAt = QDateTime::fromString("2026-03-01T09:30:00Z", Qt::ISODate);
        notice.title = QStringLiteral("t");
        notice.batchNo = QStringLiteral("B1");
        notice.persistent = true;
        OrderConfirmationPrintSummary printed;
        printed.state = OrderConfirmationPrintState::printed;

        // The patch names only what changes, and a field left out keeps the value of the source
        // notice.
        const PosRealtimeNotice changed = notice.copyWith(
            {.hiddenFromPopup = true, .orderConfirmationPrint = printed, .resolved = true,
             .suppressedByManualTransferRequestId = 9});
        // The expected notice is built by plain assignment, without copyWith, so the comparison
        // does not lean on the method under test.
        PosRealtimeNotice expected = notice;
        expected.hiddenFromPopup = true;
        expected.orderConfirmationPrint = printed;
        expected.resolved = true;
        expected.suppressedByManualTransferRequestId = 9;
        QCOMPARE(changed, expected);
        // An empty patch must give back an equal notice and not reset the optional fields.
        QCOMPARE(notice.copyWith({}), notice);
        // Suppression by a transfer request is enough to make a notice inactive, as resolved is
        // not set here.
        QVERIFY(!notice.copyWith({.suppressedByManualTransferRequestId = 1}).isActive());
    }

    void envelope_data()
    {
        // For rows with valid set to false the later columns are fillers, because the test returns
        // before it reads them.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<bool>("ack");
        QTest::addColumn<QString>("priority");

        // A missing event_id reads as 0 and a missing priority as normal, and neither makes the
        // envelope invalid.
        QTest::newRow("defaults") << QByteArray(R"({"event_type":"x"})") << true << qint64(0)
                                  << false << "normal";
        // The fraction is cut off and not rounded, so 12.9 gives 12 and not 13.
        QTest::newRow("fraction truncated") << QByteArray(R"({"event_id":12.9,"priority":"high"})")
                                            << true << qint64(12) << false << "high";
        QTest::newRow("blank priority") << QByteArray(R"({"event_id":3,"priority":"  "})") << true
                                        << qint64(3) << false << "normal";
        QTest::newRow("ack") << QByteArray(R"({"event_id":7,"requires_ack":true})") << true
                             << qint64(7) << true << "normal";
        // This id is 2^53 + 1, which a double cannot hold and would turn into 9007199254740992.
        // The row passes only if the id is read as an integer all the way.
        QTest::newRow("largest id") << QByteArray(R"({"event_id":9007199254740993})") << true
                                    << qint64(9007199254740993LL) << false << "normal";
        // A number inside a string is not converted. The wrong type rejects the whole envelope and
        // does not fall back to id 0 as a missing field does.
        QTest::newRow("id as text") << QByteArray(R"({"event_id":"12"})") << false << qint64(0)
                                    << false << "";
        // 1e300 is far beyond the range of qint64, where a plain cast would be undefined, so the
        // envelope must be refused.
        QTest::newRow("huge id") << QByteArray(R"({"event_id":1e300})") << false << qint64(0)
                                 << false << "";
        // The id 4 is fine here, but one field of the wrong type is enough to reject the envelope.
        QTest::newRow("ack as text") << QByteArray(R"({"event_id":4,"requires_ack":"yes"})")
                                     << false << qint64(0) << false << "";
        QTest::newRow("id as list") << QByteArray(R"({"event_id":[1]})") << false << qint64(0)
                                    << false << "";
    }
    void envelope()
    {
        QFETCH(QByteArray, json);
        const auto envelope = PosRealtimeEnvelope::fromJson(parse(json));
        QFETCH(bool, valid);
        QCOMPARE(envelope.has_value(), valid);
        // The validity was compared above, so an empty result is the expected one here, and
        // reading through the optional would be undefined.
        if (!envelope)
            return;
        QFETCH(qint64, eventId);
        QCOMPARE(envelope->eventId, eventId);
        QFETCH(bool, ack);
        QCOMPARE(envelope->requiresAck, ack);
        QFETCH(QString, priority);
        QCOMPARE(envelope->priority, priority);
    }

    void envelopeReadsTimeAndPayloadLeniently()
    {
        // Unlike event_id and requires_ack, these two fields never reject the envelope: a list as
        // payload becomes an empty object, and an unreadable time becomes an invalid QDateTime.
        auto plain = PosRealtimeEnvelope::fromJson(parse(R"({"payload":[1],"created_at":"x"})"));
        QVERIFY(plain && plain->payload.isEmpty() && !plain->createdAt.isValid());
        auto timed = PosRealtimeEnvelope::fromJson(
            parse(R"({"payload":{"a":1},"created_at":"2026-03-01T09:30:00+01:00"})"));
        // 09:30 at an offset of +01:00 is 08:30 UTC, so this fails if the offset is dropped while
        // parsing.
        QCOMPARE(timed->createdAt.toUTC(),
                 QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC));
        QCOMPARE(timed->payload.value("a").toInt(), 1);
        // A NaN can only come from code, never from the wire; it never names an event either.
        const auto nan = PosRealtimeEnvelope::fromJson(QJsonObject{{"event_id", qQNaN()}});
        // Either result passes: no envelope, or one with id 0, the same value a message without
        // event_id gets.
        QVERIFY(!nan || nan->eventId == 0);
    }

    void alertAssets()
    {
        QCOMPARE(posAlertSoundOptions().size(), 5);
        QCOMPARE(posAlertSoundAsset("3"), QString("realtime/alert_3.mp3"));
        // Neither 7 nor the empty key belongs to an option, so both resolve to the first sound and
        // not to an empty path.
        QCOMPARE(posAlertSoundAsset("7"), QString("realtime/alert_1.mp3"));
        QCOMPARE(posAlertSoundAsset(""), QString("realtime/alert_1.mp3"));
        // Every sound the terminal names ships with it.
        QStringList assets{posAlertRejectSoundAsset()};
        // The list is built from the options themselves, so an option added later is checked for
        // its file without a change here.
        for (const PosAlertSoundOption &option : posAlertSoundOptions())
            assets.append(option.asset);
        // as_const keeps the loop from detaching the list, and the message names the asset that
        // failed.
        for (const QString &asset : std::as_const(assets))
            QVERIFY2(!QtMultimediaAlertSoundSink::assetUrl(asset).isEmpty(), qPrintable(asset));
        QVERIFY(QtMultimediaAlertSoundSink::assetUrl("realtime/alert_9.mp3").isEmpty());
        // A name that climbs out of the realtime folder with .. must give an empty URL, just like
        // a name with no file.
        QVERIFY(QtMultimediaAlertSoundSink::assetUrl("realtime/../auth/pos_login_restaurant.png")
                    .isEmpty());
    }

    void speechLocales_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("locale");
        // vi gets the same es-ES as the unknown code xx further down, and so does fil.
        QTest::newRow("vi") << "vi" << "es-ES";
        QTest::newRow("no") << "no" << "nb-NO";
        // The two Chinese codes already carry a region and pass through unchanged, so they must
        // not be merged into one.
        QTest::newRow("zh-TW") << "zh-TW" << "zh-TW";
        QTest::newRow("zh-CN") << "zh-CN" << "zh-CN";
        QTest::newRow("en") << "en" << "en-US";
        QTest::newRow("fil") << "fil" << "es-ES";
        QTest::newRow("unknown") << "xx" << "es-ES";
    }
    void speechLocales()
    {
        QFETCH(QString, language);
        QFETCH(QString, locale);
        QCOMPARE(posTextToSpeechLanguageCode(language), locale);
    }

    void waiterCallTexts_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("zh for zh-CN") << QByteArray(R"({"waiter_call_option_translations":{"zh":"加水"}})")
                                      << "zh-CN" << "加水";
        // Both keys are present, so this row fixes the order: the regional zh_TW wins over plain
        // zh. The spaces around the text are trimmed.
        QTest::newRow("underscore form") << QByteArray(R"({"waiter_call_option_translations":{"zh_TW":" 加水 ","zh":"x"}})")
                                         << "zh-TW" << "加水";
        QTest::newRow("zh-Hant") << QByteArray(R"({"waiter_call_option_translations":{"zh-Hant":"加水"}})")
                                 << "zh-TW" << "加水";
        // With no regional key in the map, zh-TW is cut at the hyphen and zh is tried.
        QTest::newRow("part before the hyphen") << QByteArray(R"({"waiter_call_option_translations":{"zh":"加水"}})")
                                                << "zh-TW" << "加水";
        // Two spaces count as no translation, so the lookup moves on to call_type, where bill
        // gives the built-in English text.
        QTest::newRow("blank translation falls back to the code")
            << QByteArray(R"({"waiter_call_option_translations":{"en":"  "},"call_type":"bill"})")
            << "en" << "Bill please";
        QTest::newRow("water") << QByteArray(R"({"call_type":"water"})") << "en" << "Water";
        // A blank call_type is skipped in the same way, and waiter_call_option_code is read next.
        QTest::newRow("option code after a blank type")
            << QByteArray(R"({"call_type":" ","waiter_call_option_code":"clean_table"})") << "en"
            << "Clean table";
        // A code without a built-in text gives the same general wording as an empty payload, so
        // staff still see a usable line.
        QTest::newRow("unknown code") << QByteArray(R"({"call_type":"dessert"})") << "en"
                                      << "Call staff";
        QTest::newRow("nothing") << QByteArray(R"({})") << "en" << "Call staff";
    }
    void waiterCallTexts()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QCOMPARE(posWaiterCallOptionText(parse(payload), language), text);
    }

    // The default platform over recording outputs.

    void speechIsSetUpOnceForTheFirstText()
    {
        PlatformRig rig;
        // Text that is blank after trimming must not touch the sink at all, not even to set it up.
        await(rig.platform.speak("es-ES", "   "));
        QVERIFY(rig.speech->calls.isEmpty());
        await(rig.platform.speak("es-ES", "  Hola  "));
        await(rig.platform.speak("en-US", "Hello"));
        // setUp appears once although two texts are spoken. Each text then sets its own language
        // and sends stop before say, so earlier speech does not run into it.
        QCOMPARE(rig.speech->calls,
                 QStringList({"setUp 0,0,1", "language es-ES", "stop", "say Hola",
                              "language en-US", "stop", "say Hello"}));
    }

    void alertEndings_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<int>("playMs"); // -1: never ends by itself
        QTest::addColumn<QStringList>("calls");
        // stop goes out before play so that a new alert replaces the one before. The sound ends
        // after 5 ms, within the wait, so no system alert follows.
        QTest::newRow("ends") << "realtime/alert_1.mp3" << 5
                              << QStringList{"stop", "play realtime/alert_1.mp3"};
        // The host's system alert stands in when the asset cannot be played.
        QTest::newRow("missing asset") << "realtime/nope.mp3" << 5
                                       << QStringList{"stop", "play realtime/nope.mp3", "system"};
        // The long sound is left playing under the host's alert.
        QTest::newRow("still playing after the wait")
            << "realtime/alert_2.mp3" << -1
            << QStringList{"stop", "play realtime/alert_2.mp3", "system"};
    }
    void alertEndings()
    {
        PlatformRig rig;
        // Set for every row, but it affects only the one that plays this name.
        rig.sound->missing.insert("realtime/nope.mp3");
        QFETCH(int, playMs);
        // Maps the -1 of the table to an empty optional, which the recording sink takes as a sound
        // without an end.
        rig.sound->playMs = playMs < 0 ? std::nullopt : std::optional<int>(playMs);
        QFETCH(QString, asset);
        await(rig.platform.playAlert(asset));
        QFETCH(QStringList, calls);
        QCOMPARE(rig.sound->calls, calls);
    }

    void aStoppedAlertCountsAsEnded()
    {
        PlatformRig rig;
        // With no natural end, only stopReminder or the 80 ms wait can finish the alert.
        rig.sound->playMs = std::nullopt;
        bool done = false;
        // The platform and the flag are passed as parameters and not captured, because the lambda
        // is a temporary and its captures would be gone when the coroutine resumes. Both
        // references point to locals that outlive the QTRY_VERIFY below.
        posSpawn([](DefaultPOSRealtimePlatform &p, bool &flag) -> QCoro::Task<> {
            auto played = p.playAlert(QStringLiteral("realtime/alert_1.mp3"));
            co_await std::move(played);
            flag = true;
        }(rig.platform, done));
        await(rig.platform.stopReminder());
        QTRY_VERIFY(done);
        QCOMPARE(rig.speech->calls, QStringList({"stop"}));
        // The list has no system entry. Running out the wait would have added one, so this shows
        // that the stop ended the alert.
        QCOMPARE(rig.sound->calls, QStringList({"stop", "play realtime/alert_1.mp3", "stop"}));
    }

    // The controller's settings and announcements.

    void settingsAreRead_data()
    {
        QTest::addColumn<QVariantHash>("stored");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<QString>("key");
        QTest::newRow("nothing stored") << QVariantHash{} << true << true << true << "1";
        // The old switch governs both sound and voice while their own keys are not stored. The
        // popup does not depend on it.
        QTest::newRow("only the old switch off")
            << QVariantHash{{"pos.realtime.sound_enabled", false}} << false << false << true
            << "1";
        // voice_enabled overrides the old switch, but no alert_sound_enabled is stored, so sound
        // still follows the old value and stays off.
        QTest::newRow("new switches win over the old one")
            << QVariantHash{{"pos.realtime.sound_enabled", false},
                            {"pos.realtime.voice_enabled", true},
                            {"pos.realtime.popup_enabled", false},
                            {"pos.realtime.alert_sound_key", "4"}}
            << false << true << false << "4";
        // Loading keeps the unknown key as it is, and the fallback to the first sound happens only
        // when a sound is played.
        QTest::newRow("a key of another version is kept")
            << QVariantHash{{"pos.realtime.alert_sound_key", "7"}} << true << true << true << "7";
    }
    void settingsAreRead()
    {
        RealtimeTestScope rig;
        QFETCH(QVariantHash, stored);
        // The preferences are filled before the controller is requested, so whatever it loads
        // already sees them.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            rig.prefs->values.insert(it.key(), it.value());
        PosRealtimeController &controller = rig.controller();
        await(controller.loadAlertSettings());
        QFETCH(bool, sound);
        QCOMPARE(controller.state().alertSoundEnabled, sound);
        QFETCH(bool, voice);
        QCOMPARE(controller.state().voiceEnabled, voice);
        QFETCH(bool, popup);
        QCOMPARE(controller.state().popupEnabled, popup);
        QFETCH(QString, key);
        QCOMPARE(controller.state().alertSoundKey, key);
    }

    void settersWriteTheirPreferences()
    {
        RealtimeTestScope rig;
        PosRealtimeController &controller = rig.controller();
        QSignalSpy changed(&controller, &PosRealtimeController::stateChanged);
        await(controller.setAlertSoundEnabled(false));
        await(controller.setVoiceEnabled(false));
        await(controller.setPopupEnabled(false));
        await(controller.setAlertSoundKey("3"));
        // One signal for each of the four setters, as every call changed a value.
        QCOMPARE(changed.count(), 4);
        // 7 is not an offered key, so the setter ignores it: no further signal, and the stored key
        // stays 3. Loading is more lenient than setting.
        await(controller.setAlertSoundKey("7"));
        QCOMPARE(changed.count(), 4);
        // Comparing the whole hash also catches a key written by mistake.
        QCOMPARE(rig.prefs->values,
                 (QHash<QString, QVariant>{{"pos.realtime.alert_sound_enabled", false},
                                           {"pos.realtime.voice_enabled", false},
                                           {"pos.realtime.popup_enabled", false},
                                           {"pos.realtime.alert_sound_key", "3"}}));
        QVERIFY(!rig.prefs->values.contains("pos.realtime.sound_enabled"));

        // The preview plays the chosen sound with alerts off, and a foreign stored key plays
        // the first.
        controller.previewAlertSound();
        // The preview returns nothing to await, so the check polls until the call is recorded.
        QTRY_COMPARE(rig.platform->callsStartingWith("play"),
                     QStringList({"play realtime/alert_3.mp3"}));
        // Written straight into the store because the setter would refuse this key.
        rig.prefs->values.insert("pos.realtime.alert_sound_key", "7");
        await(controller.loadAlertSettings());
        controller.previewAlertSound();
        QTRY_COMPARE(rig.platform->callsStartingWith("play").last(),
                     QString("play realtime/alert_1.mp3"));
    }

    void announcement_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("calls");
        // The message is trimmed and es becomes the locale es-ES. Every announcement begins with
        // stopReminder, and speech waits for the sound to end.
        QTest::newRow("sound then speech") << true << true << " New order #12 " << "es"
                                           << QStringList{"stopReminder", "play realtime/alert_1.mp3",
                                                          "speak es-ES New order #12"};
        // A blank message drops only the speech, and the sound still plays.
        QTest::newRow("blank message") << true << true << "   " << "en"
                                       << QStringList{"stopReminder", "play realtime/alert_1.mp3"};
        QTest::newRow("voice only") << false << true << "Hi" << "no"
                                    << QStringList{"stopReminder", "speak nb-NO Hi"};
        // Even with both outputs off, whatever was running before is stopped.
        QTest::newRow("both off") << false << false << "Hi" << "en" << QStringList{"stopReminder"};
    }
    void announcement()
    {
        RealtimeTestScope rig;
        PosRealtimeController &controller = rig.controller();
        QFETCH(bool, sound);
        await(controller.setAlertSoundEnabled(sound));
        QFETCH(bool, voice);
        await(controller.setVoiceEnabled(voice));
        // Clears anything the two setters caused, so the list compared below holds the
        // announcement alone.
        rig.platform->calls.clear();
        QFETCH(QString, message);
        QFETCH(QString, language);
        controller.scheduleNoticeReminder(message, language);
        QVERIFY(settled());
        QFETCH(QStringList, calls);
        QCOMPARE(rig.platform->calls, calls);
    }

    void aNewerAnnouncementCutsTheOlderShort()
    {
        RealtimeTestScope rig;
        // A 200 ms sound leaves time for the second announcement to arrive while the first is
        // still playing.
        rig.platform->alertMs = 200;
        PosRealtimeController &controller = rig.controller();
        controller.scheduleNoticeReminder("first", "en");
        // Waits until the first sound has started. Scheduling the second any earlier could replace
        // the first before it played, and the final count of 2 would fail.
        QTRY_COMPARE(rig.platform->callsStartingWith("play").size(), 1);
        controller.scheduleNoticeReminder("second", "en");
        QTRY_COMPARE(rig.platform->callsStartingWith("speak"), QStringList({"speak en-US second"}));
        QVERIFY(settled());
        // Checked again once all work has settled, because a late speak for the first message
        // would only show up then.
        QCOMPARE(rig.platform->callsStartingWith("speak"), QStringList({"speak en-US second"}));
        QCOMPARE(rig.platform->callsStartingWith("play").size(), 2);
    }

    void gesturesDuringTheSound_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("dismiss or snooze cancel") << "cancel" << false;
        QTest::newRow("voice switched off") << "voice off" << false;
        // The stop ends the sound but not the announcement, so the speech follows at once. The
        // other gestures drop the speech as well.
        QTest::newRow("a resolution only stops the sound") << "stop" << true;
        QTest::newRow("rebuild") << "rebuild" << false;
    }
    void gesturesDuringTheSound()
    {
        RealtimeTestScope rig;
        // Long enough that the gesture, and not the natural end of the sound, decides what happens
        // next.
        rig.platform->alertMs = 5000;
        PosRealtimeController &controller = rig.controller();
        controller.scheduleNoticeReminder("Table 4 calls", "en");
        QTRY_COMPARE(rig.platform->callsStartingWith("play").size(), 1);
        // Read after scheduling, so that only the gesture can account for a later increase.
        const quint64 generation = controller.reminderGeneration();
        QFETCH(QString, gesture);
        // Any text other than the first three takes the last branch, which forces a rebuild by
        // invalidating the session state. The controller reference is used again afterwards, so it
        // must stay valid across that rebuild.
        if (gesture == "cancel")
            controller.cancelNoticeReminder();
        else if (gesture == "voice off")
            controller.requestVoiceEnabled(false);
        else if (gesture == "stop")
            controller.stopNoticeReminder();
        else
            rig.scope.invalidate(posSessionStateProvider);
        QVERIFY(settled());
        QFETCH(bool, spoken);
        QCOMPARE(rig.platform->callsStartingWith("speak").size(), spoken ? 1 : 0);
        // The generation only ever grows, rebuilds included.
        QCOMPARE(controller.reminderGeneration() > generation, !spoken);
    }
};

// Runs the tests with a QCoreApplication and no GUI, which is enough for the event loop that
// timers and the QTRY checks need. The moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestRealtimeModel)
#include "tst_realtime_model.moc"
