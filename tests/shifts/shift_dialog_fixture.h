#pragma once

// A signed-in terminal's window over the loopback cloud for the shift dialogs: a real QML engine
// and scope whose session is signed in and whose REST client talks to a FakeCloud.

#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonDocument>
#include <QSignalSpy>

namespace quorvale::test {

inline QJsonObject jsonOf(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (!document.isObject())
        qFatal("fixture is not a JSON object: %s", qPrintable(error.errorString()));
    return document.object();
}

// The JSON text of a body with its keys in Qt's (sorted) order, for comparisons.
inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class ShiftDialogRig : public PosQmlHarness
{
public:
    explicit ShiftDialogRig(const QSize &size = QSize(1280, 800), const QString &items = {},
        const QString &currency = QStringLiteral("EUR"))
        : PosQmlHarness(size, items)
    {
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        client = PosApiClient::forBaseUrl(
            cloud.baseUrl(), QStringLiteral("7"), QStringLiteral("t"), QStringLiteral("s"));
        auto shared = client;
        scope().override(posApiClientProvider, [shared](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(shared);
        });
        scope().override(posSessionStateProvider, [currency](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = PosSessionPhase::authenticated;
            state->currency = currency;
            state->permissions = { QStringLiteral("cashier.shift.open"),
                QStringLiteral("cashier.shift.close"), QStringLiteral("payment.create") };
            return state;
        });
        setLanguage(QStringLiteral("en"));
    }

    // The screen language, as the cashier chooses it.
    void setLanguage(const QString &lang)
    {
        await(scope().read(cashierControllerProvider).setLanguage(lang));
    }

    ShiftController &shift() { return scope().read(shiftControllerProvider); }

    // Reads the current shift from the cloud and waits for it.
    bool loadShift(const QJsonObject &currentShiftAnswer)
    {
        cloud.on("GET", QStringLiteral("/v2/pos/shifts/current"),
            FakeReply::json(currentShiftAnswer));
        ShiftController &controller = shift();
        return QTest::qWaitFor([&] { return !controller.loading(); }, 5000);
    }

    // Follows a dialog that was just opened; done once it has closed.
    static std::shared_ptr<PendingResult<bool>> follow(QCoro::Task<> dialog)
    {
        auto run = [](QCoro::Task<> shown) -> QCoro::Task<bool> {
            co_await std::move(shown);
            co_return true;
        };
        return startTask(run(std::move(dialog)));
    }

    // The session of the open dialog of that objectName, as its state class.
    template <class State>
    State *stateOf(const QString &dialog) const
    {
        QObject *popup = object(dialog);
        return popup ? qobject_cast<State *>(popup->property("session").value<QObject *>())
                     : nullptr;
    }

    // Lets bindings and layout catch up before the next click.
    void settle(int ms = 30)
    {
        QSignalSpy frame(window(), &QQuickWindow::frameSwapped);
        window()->requestUpdate();
        (void)frame.wait(300);
        QTest::qWait(ms);
    }

    QList<RecordedRequest> writes() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : cloud.requests()) {
            if (request.method != "GET")
                out.append(request);
        }
        return out;
    }

    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
};

} // namespace quorvale::test
