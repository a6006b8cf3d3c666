/*
 * Pins down how a failed sign-in or activation turns into a message for the user. An API error is
 * first mapped to a kind of text, from its code, status and transport failure plus the way the
 * user signed in, and the kind is then looked up in one of four languages. The mapping tables
 * cover cases where several rules could match, so they fix which one wins. The last test checks
 * how version and build are joined into a label and a display text.
 */
#include "features/auth/application/pos_app_version.h"
#include "features/auth/application/pos_login_environment.h"
#include "features/auth/domain/pos_login_text.h"
#include "shared/data/api/pos_api_exception.h"

#include <QTest>

using namespace quorvale;

// These enums are columns of the test tables, which store their values as QVariant and need the
// types to be known to the meta-type system.
Q_DECLARE_METATYPE(PosLoginText)
Q_DECLARE_METATYPE(PosLoginMethod)
Q_DECLARE_METATYPE(PosTransportFailure)
Q_DECLARE_METATYPE(PosActivationMode)

class TestSessionMessages : public QObject
{
    Q_OBJECT
private slots:
    void staffLoginMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<PosTransportFailure>("transport");
        QTest::addColumn<PosLoginMethod>("method");
        // Tells whether the sign-in had already been retried; the first two rows differ in this
        // flag and in the expected text.
        QTest::addColumn<bool>("afterRetry");
        QTest::addColumn<PosLoginText>("kind");

        const auto none = PosTransportFailure::none;
        const auto noConnection = PosTransportFailure::connectionNotEstablished;
        const auto unknown = PosTransportFailure::requestOutcomeUnknown;
        const auto pin = PosLoginMethod::pin;
        const auto password = PosLoginMethod::password;
        QTest::newRow("no connection after the retry")
            << 0 << "NETWORK_ERROR" << noConnection << pin << true
            << PosLoginText::networkAfterRetry;
        QTest::newRow("no connection, first attempt")
            << 0 << "NETWORK_ERROR" << noConnection << pin << false << PosLoginText::network;
        // An unknown outcome keeps its own text even after a retry, because the request may have
        // reached the server.
        QTest::newRow("answer cut off") << 0 << "NETWORK_ERROR" << unknown << pin << true
                                        << PosLoginText::networkOutcomeUnknown;
        // Status 0 alone is enough for the network text, whatever the code says and even with no
        // transport failure recorded.
        QTest::newRow("status 0, no transport failure")
            << 0 << "LOGIN_INVALID_RESPONSE" << none << password << false << PosLoginText::network;
        QTest::newRow("429") << 429 << "X" << none << pin << false << PosLoginText::rateLimited;
        // The code goes before the status here: a 403 with an ordinary code gives the permission
        // text, as a later row shows.
        QTest::newRow("403 rate limited code")
            << 403 << "RATE_LIMITED" << none << pin << false << PosLoginText::rateLimited;
        // Without this code a 401 would be blamed on the PIN or the password.
        QTest::newRow("401 terminal unavailable")
            << 401 << "POS_TERMINAL_UNAVAILABLE" << none << pin << false
            << PosLoginText::terminalUnavailable;
        QTest::newRow("403") << 403 << "X" << none << pin << false << PosLoginText::permission;
        QTest::newRow("permission code")
            << 400 << "PERMISSION_DENIED" << none << password << false << PosLoginText::permission;
        // The same 401 gives different texts depending on what the user typed, a PIN here and a
        // password in the next row.
        QTest::newRow("401 pin") << 401 << "X" << none << pin << false << PosLoginText::pinInvalid;
        QTest::newRow("401 password")
            << 401 << "X" << none << password << false << PosLoginText::passwordInvalid;
        // A status and code that match none of the rules above end in the general failure.
        QTest::newRow("409") << 409 << "CONFLICT" << none << pin << false
                             << PosLoginText::loginFailed;
    }

    void staffLoginMapping()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(PosTransportFailure, transport);
        QFETCH(PosLoginMethod, method);
        QFETCH(bool, afterRetry);
        QFETCH(PosLoginText, kind);
        const PosApiException error(status, code, QStringLiteral("m"), std::nullopt, transport);
        // Names are compared in place of the enum values, so a failing row prints readable kinds.
        QCOMPARE(posLoginTextName(posStaffLoginErrorKind(error, method, afterRetry)),
            posLoginTextName(kind));
    }

    void activationMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<PosActivationMode>("mode");
        QTest::addColumn<PosLoginText>("kind");
        const auto codeMode = PosActivationMode::code;
        const auto account = PosActivationMode::account;
        // The code for an incomplete answer is looked at before the status. Otherwise status 0
        // would give the network text, and the 500 in the next row the general failure.
        QTest::newRow("pairing answer incomplete")
            << 0 << "PAIR_INVALID_RESPONSE" << codeMode << PosLoginText::activationInvalidResponse;
        QTest::newRow("activation answer incomplete")
            << 500 << "ACTIVATION_INVALID_RESPONSE" << account
            << PosLoginText::activationInvalidResponse;
        QTest::newRow("status 0") << 0 << "NETWORK_ERROR" << codeMode << PosLoginText::network;
        QTest::newRow("429") << 429 << "X" << account << PosLoginText::rateLimited;
        // The code alone is enough for the permission text, although the status is 400.
        QTest::newRow("forbidden code")
            << 400 << "FORBIDDEN" << codeMode << PosLoginText::permission;
        QTest::newRow("401, code mode")
            << 401 << "X" << codeMode << PosLoginText::activationCodeInvalid;
        QTest::newRow("401, account mode") << 401 << "X" << account << PosLoginText::managerInvalid;
        QTest::newRow("expired code, code mode")
            << 422 << "PAIRING_CODE_EXPIRED" << codeMode << PosLoginText::activationCodeInvalid;
        // In account mode a rejected pairing code is reported as a problem with the manager's
        // sign-in, the same text as for a 401 in that mode.
        QTest::newRow("expired code, account mode")
            << 422 << "PAIRING_CODE_EXPIRED" << account << PosLoginText::managerInvalid;
        // Together with the 422 above, this 410 shows that the pairing code error is recognised by
        // its code and not by one fixed status.
        QTest::newRow("invalid code")
            << 410 << "PAIRING_CODE_INVALID" << codeMode << PosLoginText::activationCodeInvalid;
        QTest::newRow("500") << 500 << "UNKNOWN_ERROR" << account << PosLoginText::activationFailed;
    }

    void activationMapping()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(PosActivationMode, mode);
        QFETCH(PosLoginText, kind);
        // The table has no transport column, so it is derived from the status. Rows with status 0
        // get an unknown outcome, yet "status 0" expects the plain network text: activation has no
        // separate message for this, unlike the staff login.
        const PosApiException error(status, code, QStringLiteral("m"), std::nullopt,
            status == 0 ? PosTransportFailure::requestOutcomeUnknown : PosTransportFailure::none);
        QCOMPARE(posLoginTextName(posActivationErrorKind(error, mode)), posLoginTextName(kind));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<PosLoginText>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("activation failed with a code")
            << "en" << PosLoginText::activationFailed << "UNKNOWN_ERROR"
            << "Activation failed. Try again (UNKNOWN_ERROR).";
        // A blank code removes the brackets too, so the sentence does not end in "()".
        QTest::newRow("activation failed, blank code")
            << "en" << PosLoginText::activationFailed << "  "
            << "Activation failed. Try again.";
        // The Chinese text puts the code in full-width brackets, so the brackets belong to the
        // translation and are not added in common for the four languages.
        QTest::newRow("login failed, simplified Chinese")
            << "zh-CN" << PosLoginText::loginFailed << "CONFLICT"
            << QString::fromUtf8("登录失败，请稍后重试（CONFLICT）。");
        QTest::newRow("login failed, Spanish")
            << "es" << PosLoginText::loginFailed << "E1"
            << QString::fromUtf8("El acceso falló. Inténtalo de nuevo (E1).");
        QTest::newRow("French falls back to English") << "fr" << PosLoginText::selectStore << ""
                                                      << "Select an activated restaurant first.";
        QTest::newRow("traditional Chinese") << "zh-TW" << PosLoginText::rateLimited << ""
                                             << QString::fromUtf8("登入嘗試過多，請稍後再試。");
        // The region is dropped from the tag, so es-MX is read as es.
        QTest::newRow("a tag is normalised")
            << "es-MX" << PosLoginText::passwordRequired << ""
            << QString::fromUtf8("Introduce la cuenta y la contraseña.");
    }

    void texts()
    {
        QFETCH(QString, lang);
        QFETCH(PosLoginText, kind);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(posLoginText(lang, kind, code), text);
    }

    void everyKindHasItsFourTexts()
    {
        // The cast walks the enum by number. This needs consecutive values from 0 with loginFailed
        // as the last one; a kind added after it would be left out of the check.
        for (int k = 0; k <= static_cast<int>(PosLoginText::loginFailed); ++k) {
            const auto kind = static_cast<PosLoginText>(k);
            QStringList seen;
            for (const char *lang : { "en", "es", "zh-CN", "zh-TW" }) {
                const QString text = posLoginText(QLatin1String(lang), kind);
                QVERIFY2(!text.isEmpty(), qPrintable(posLoginTextName(kind)));
                // The four texts of a kind have to differ, so an English text copied into another
                // language as a placeholder fails here. The message names the kind.
                QVERIFY2(!seen.contains(text), qPrintable(posLoginTextName(kind)));
                seen.append(text);
            }
        }
        QCOMPARE(posLoginTextName(PosLoginText::savedCredentialsInvalid),
            QStringLiteral("PosLoginText.savedCredentialsInvalid"));
    }

    void versionLabels_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("display");
        // The blanks around the version are trimmed before the parts are joined with a dot.
        QTest::newRow("version and build") << " 2.4.1 "
                                           << "57"
                                           << "pos-quillon-2.4.1.57"
                                           << "2.4.1.57";
        QTest::newRow("version only") << "2.4.1"
                                      << ""
                                      << "pos-quillon-2.4.1"
                                      << "2.4.1";
        // A build of one blank counts as empty. With neither part the label ends in "unknown",
        // while the display text is a dash.
        QTest::newRow("neither") << ""
                                 << " "
                                 << "pos-quillon-unknown"
                                 << "-";
        // The two forms differ here: the label keeps the dot in front of the build, giving ".57",
        // and the display text is just "57".
        QTest::newRow("build only") << ""
                                    << "57"
                                    << "pos-quillon-.57"
                                    << "57";
    }

    void versionLabels()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, label);
        QFETCH(QString, display);
        QCOMPARE(posAppVersionLabel(version, build), label);
        // The label function gets the raw texts, while the environment is filled with trimmed
        // ones. The trimming itself is therefore tested here for the label alone.
        QCOMPARE(
            (POSLoginEnvironment { version.trimmed(), build.trimmed(), true }.displayVersion()),
            display);
        // The rest of the running app's version depends on the build, so only the fixed prefix can
        // be compared.
        QVERIFY(currentPOSAppVersion().startsWith(QLatin1String("pos-quillon-")));
    }
};

QTEST_GUILESS_MAIN(TestSessionMessages)
#include "tst_session_messages.moc"
