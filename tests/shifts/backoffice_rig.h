#pragma once

// A signed-in terminal's window over the loopback cloud for the back-office screens: a real QML
// engine and scope whose session is signed in with chosen permissions and whose REST client
// talks to a FakeCloud. The realtime link stays idle.

#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/realtime/application/pos_realtime_controller.h"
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

class BackofficeRig : public PosQmlHarness
{
public:
    explicit BackofficeRig(const QSize &size = QSize(1280, 800), const QString &items = {},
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
        scope().override(posSessionStateProvider, [this, currency](Scope &) {
            auto state = std::make_unique<PosSessionState>();
            state->phase = phase;
            state->currency = currency;
            state->staffName = QStringLiteral("Mia Chen");
            state->staffNo = QStringLiteral("1001");
            state->restaurantName = QStringLiteral("Harbour Noodles");
            state->terminalName = QStringLiteral("Front till");
            state->permissions = permissions;
            return state;
        });
        scope().override(posRealtimeControllerProvider,
            [](Scope &scope) { return std::make_unique<PosRealtimeController>(scope); });
        setLanguage(QStringLiteral("en"));
    }

    // The screen language, as the cashier chooses it.
    void setLanguage(const QString &lang)
    {
        await(scope().read(cashierControllerProvider).setLanguage(lang));
    }

    ShiftController &shift() { return scope().read(shiftControllerProvider); }

    // A new session record with other permissions: what was built from the old one starts over.
    void setPermissions(const QStringList &granted)
    {
        permissions = granted;
        scope().invalidate(posSessionStateProvider);
    }

    // Places a QML view (imports QtQuick and Quorvale.Pos given) over the window, after the
    // scope's seams are set.
    QQuickItem *place(const QString &qml)
    {
        QQmlComponent component(&engine());
        component.setData(("import QtQuick\nimport Quorvale.Pos\n" + qml).toUtf8(),
            QUrl(QStringLiteral("qrc:/harness/Placed.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        item->setParentItem(anchor());
        item->setParent(anchor());
        item->setSize(anchor()->size());
        return item;
    }

    // Reads the current shift from the cloud and waits for it.
    bool loadShift(const QJsonObject &currentShiftAnswer)
    {
        cloud.on("GET", QStringLiteral("/v2/pos/shifts/current"),
            FakeReply::json(currentShiftAnswer));
        ShiftController &controller = shift();
        if (!controller.loading())
            await(controller.refresh());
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

    // Reviews the counts of the open shift dialog and confirms them, as a manager would.
    bool reviewAndConfirm()
    {
        settle();
        if (!click("review-shift-reconciliation")
            || !QTest::qWaitFor([this] { return isOpen("shift-amount-confirmation-dialog"); },
                                patientTimeoutMs))
            return false;
        settle();
        return click("confirm-shift-reconciliation");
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

    QStringList permissions { QStringLiteral("cashier.shift.open"),
        QStringLiteral("cashier.shift.close"), QStringLiteral("cashier.shift.read"),
        QStringLiteral("cash_drawer.update"), QStringLiteral("payment.read"),
        QStringLiteral("payment.create") };
    PosSessionPhase phase = PosSessionPhase::authenticated;
    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
};

} // namespace quorvale::test
