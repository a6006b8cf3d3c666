// The notice shelf, the side panel and the decisions staff take on notices: the card's rules in
// tables, the realtime controller's decisions against the fake cloud, and the real application
// signed in at the demo restaurant, whose realtime link brings its waiting decisions.
#include "auth_screens/auth_app_harness.h"
#include "core/pos_async.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "features/checkout/domain/cash_tender.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/realtime/data/pos_realtime_platform.h"
#include "features/realtime/domain/pos_item_batch_review.h"
#include "features/realtime/domain/pos_realtime_events.h"
#include "features/shell/application/shell_modules.h"
#include "features/shell/presentation/item_batch_review_dialog.h"
#include "features/shell/presentation/realtime_notice_card.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/language/pos_language_selector_state.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/platform/pos_device_class_source.h"
#include "shared/printing/health/pos_printer_health_controller.h"
#include "shared/theme/pos_theme_data.h"
#include "support/fake_printer.h"
#include "support/recording_realtime_platform.h"
#include "support/settled.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QtQml/QQmlExtensionPlugin>

// Checks how the shell shows staff notices and carries out their decisions, first through tables
// for looks, chips, texts and addition reviews, then through the real application window against a
// fake cloud. NoticeScreen builds the printer, the device, the demo restaurant and the
// application, signs in, and offers the helpers with which a case waits, taps cards and reads
// dialogs. Decisions go from a tapped button through the realtime controller to the fake cloud,
// and the case then looks at the requests sent, the notice list and the message shown. Cases that
// stay signed in share one application through signedIn(), which also keeps its starting state;
// cleanup() puts that state back or drops the application. Cases that sign out or change the
// demo's orders for good make a NoticeScreen of their own.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// The data tables carry these types as column values, which pass through Qt's meta type system.
// The macro has to stand at global scope, hence the full quorvale:: names although the namespace
// is already in use here.
Q_DECLARE_METATYPE(quorvale::PosRealtimeNotice)
Q_DECLARE_METATYPE(quorvale::NoticeActionRow)
Q_DECLARE_METATYPE(QList<quorvale::NoticeChip>)

namespace {

// The fixed instant at which the order notices are created. chips() passes this time plus an age
// as the current time, so the waiting times in its table do not depend on the machine's clock.
const QDateTime created = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);

// A submitted order at Table 4. With the default arguments it waits for acceptance; "auto_paid"
// together with "unpaid" or "partial" makes it a notice that waits for payment first. The
// arguments are read as Latin-1, so keep them to plain ASCII.
PosRealtimeNotice orderNotice(const char *mode = "", const char *payment = "unpaid")
{
    PosRealtimeNotice notice;
    notice.eventId = 1;
    notice.eventType = QStringLiteral("order.created");
    notice.orderId = 9009;
    notice.orderStatus = QStringLiteral("submitted");
    notice.acceptanceMode = QString::fromLatin1(mode);
    notice.paymentStatus = QString::fromLatin1(payment);
    notice.tableName = QStringLiteral("Table 4");
    notice.createdAt = created;
    return notice;
}

// A notice with little more than its kind. Title, message, order and table keep their defaults,
// which texts_data() relies on to see what a notice without any text of its own shows.
PosRealtimeNotice typed(const char *type)
{
    PosRealtimeNotice notice;
    notice.eventId = 2;
    notice.eventType = QString::fromLatin1(type);
    return notice;
}

// A submitted transfer proof. The amount is in minor units, so 4280 shows as €42.80; an amount of
// 0 and empty strings stand for details the notice lacks, and the chips table expects no chip for
// those.
PosRealtimeNotice transferNotice(qint64 amount, const char *reference, const char *table)
{
    PosRealtimeNotice notice = typed("payment.manual_transfer.proof_submitted");
    notice.manualTransferRequestId = 41;
    notice.totalMinor = amount;
    notice.currency = QStringLiteral("EUR");
    notice.transferReference = QString::fromLatin1(reference);
    notice.tableName = QString::fromLatin1(table);
    return notice;
}

// An addition of three items for 1250 minor units, shown as €12.50. Its batch number is B-2, which
// does not match the B2 of batchItem(); the review table sets the number to B2 before it pairs the
// notice with an order.
PosRealtimeNotice additionNotice(const char *table, const char *label)
{
    PosRealtimeNotice notice = typed("order.item_batch.submitted");
    notice.orderId = 9011;
    notice.batchNo = QStringLiteral("B-2");
    notice.batchStatus = QStringLiteral("submitted");
    notice.batchSequence = 2;
    notice.itemCount = 3;
    notice.batchTotalMinor = 1250;
    notice.currency = QStringLiteral("EUR");
    notice.tableName = QString::fromLatin1(table);
    notice.orderLabel = QString::fromLatin1(label);
    return notice;
}

// An item of addition B2 that waits for the restaurant, with what `extra` adds or changes.
QJsonObject batchItem(qint64 id, const char *name, qint64 total, const QJsonObject &extra = {})
{
    // The defaults make an item the review takes in: it belongs to B2 and waits for acceptance.
    QJsonObject item{{"id", id}, {"name", name}, {"total_minor", total},
                     {"add_batch_no", "B2"}, {"status", "pending_acceptance"}};
    // Inserting under a key that is already there replaces its value, so a row can turn the status
    // into "cancelled", move the item to B3 or write an explicit null.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// The order around the items, by default with one submitted batch B2 of sequence 2. Its total of
// 5000 is fixed and is not the sum of the items, which is why each accepted review in the table
// ends its header in "/5000" whatever the addition costs.
QJsonObject batchOrder(const QJsonArray &items,
                       const QJsonArray &batches = {QJsonObject{{"batch_no", "B2"},
                                                                {"status", "submitted"},
                                                                {"batch_sequence", 2}}},
                       const QJsonObject &extra = {})
{
    QJsonObject order{{"id", 9011}, {"items", items}, {"item_batches", batches},
                      {"total_minor", 5000}, {"currency", "EUR"}, {"table_code", "T4"}};
    // Applied last, so that a row can blank the currency or the table code set just above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

// Writes one line and, by calling itself, its sub-items, so that a whole tree compares as a single
// string. A set reads "Lunch set x1 1340 {Spicy} [Starter/Rolls x1 0; Drink/Tea x2 150]"; group,
// options, note and brackets are left out when they are empty.
QString describeLine(const PosItemBatchReviewLine &line)
{
    QString text = (line.comboGroupName.isEmpty() ? QString() : line.comboGroupName + "/")
        + line.name + " x" + line.quantity + " " + QString::number(line.totalMinor);
    if (!line.optionsText.isEmpty())
        text += " {" + line.optionsText + "}";
    if (!line.note.isEmpty())
        text += " !" + line.note;
    QStringList children;
    for (const PosItemBatchReviewLine &child : line.children)
        children.append(describeLine(child));
    if (!children.isEmpty())
        text += " [" + children.join("; ") + "]";
    return text;
}

// "#sequence table label currency addition/order: line | line", or "! code" for a refusal.
QString describeReview(const QJsonObject &order, const PosRealtimeNotice &notice)
{
    // A refusal is thrown as an exception. Turning it into text lets the refused rows share the
    // expected column with the rows that give a review.
    try {
        const PosItemBatchReview review = PosItemBatchReview::fromOrder(order, notice);
        QStringList lines;
        for (const PosItemBatchReviewLine &line : review.lines)
            lines.append(describeLine(line));
        // Every arg call fills the lowest numbered places still open: the sequence takes %1, the
        // three strings together %2 to %4, and the totals %5 and %6. A header then reads "#2 T4
        // A11 EUR 2230/5000: ", so changing the order of the calls would put values in the wrong
        // places.
        return QStringLiteral("#%1 %2 %3 %4 %5/%6: ")
                   .arg(review.batchSequence)
                   .arg(review.tableLabel, review.orderLabel, review.currency)
                   .arg(review.batchTotalMinor)
                   .arg(review.orderTotalMinor)
            + lines.join(" | ");
    } catch (const RealtimeActionFailure &failure) {
        return "! " + failure.code();
    }
}

// Every message the window shows, in order: a printer alert may take its place at once.
class MessageRecorder : public QObject
{
public:
    // Child events are delivered to the parent, so the filter must sit on the item the popups are
    // added to; messages() passes the window's content item. Qt drops the filter when the recorder
    // is destroyed, so it may go before the window does.
    explicit MessageRecorder(QObject *watched) { watched->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event comes while the child is only being attached and has no message inside yet, so
        // nothing is read from it here.
        if (event->type() == QEvent::ChildAdded) {
            // The message joins its popup right after the popup joins the window.
            QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            // A zero timer runs on a later pass of the event loop, when the popup has received its
            // message. The child is held by a QPointer because it may be deleted before then, and
            // naming this recorder as the context cancels the call if the recorder goes first.
            QTimer::singleShot(0, this, [this, child] {
                if (auto *message = child ? child->findChild<PosSnackBarMessage *>() : nullptr)
                    texts.append(message->text());
            });
        }
        // Returning false lets the event continue to the watched item, so recording does not
        // change how the window behaves.
        return false;
    }
};

// The application on a device paired with the demo restaurant, its cashier signed in.
struct NoticeScreen {
    // Members are destroyed in reverse order: the recorder, the application, the demo restaurant,
    // then the device and the printer they were built on. Keep the printer and the device declared
    // first, or the application would outlive what it uses.
    FakePrinter printer;
    ScreenDevice device;
    std::unique_ptr<DemoRestaurant> restaurant;
    std::unique_ptr<AuthAppHarness> app;

    explicit NoticeScreen(QSize size = QSize(1280, 800))
    {
        // The printer has to listen before the restaurant is made, since the restaurant is given
        // its port.
        printer.listen();
        restaurant = std::make_unique<DemoRestaurant>(device.cloud, printer.port());
        // The device's existing overrides are kept in a copy and run first, and the ones below are
        // added after them. Assigning a new function without calling the copy would lose what the
        // device had already set up.
        const auto scripted = device.overrides;
        device.overrides = [scripted](Scope &scope) {
            scripted(scope);
            // The platform is fixed so that the cases run the same way whatever machine they run
            // on.
            scope.override(posRuntimePlatformProvider, [](Scope &) {
                return std::make_unique<POSRuntimePlatform>(POSRuntimePlatform::linux);
            });
            // A platform that records its calls in place of the real one.
            // additionRejectedWithAReason() reads those calls to find the reject sound.
            scope.override(posRealtimePlatformProvider,
                           [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                               return std::make_unique<RecordingRealtimePlatform>();
                           });
            // The application may serve many cases: the link's periodic catch-up would bring the
            // service's open decisions back in the middle of one.
            scope.override(
                posDelayProvider, [](Scope &) { return std::make_unique<RecordingDelay>(1000.0); });
            // A printer check's retry would outlive the case by seconds.
            scope.override(posPrinterHealthRetryDelayProvider, [](Scope &) {
                return std::make_unique<std::chrono::milliseconds>(100);
            });
        };
        app = std::make_unique<AuthAppHarness>(device, size);
    }

    bool signIn(const char *staffNo = DemoRestaurant::cashierStaffNo,
                const char *pin = DemoRestaurant::cashierPin)
    {
        // A terminal id of 0 means that the device is not paired yet. Pairing comes before the
        // login, and a second sign-in on the same device skips it.
        PosSessionController &session = device.session();
        if (session.state().terminalId == 0)
            await(session.pair(QStringLiteral("en"),
                               QString::fromLatin1(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), QString::fromLatin1(staffNo),
                            PosLoginMethod::pin, QString::fromLatin1(pin)));
        // A finished login is not enough: the cards live in the shell, so the sign-in counts once
        // the shell is shown. On a timeout the session's phase and error are printed, because the
        // caller sees no more than false.
        if (!QTest::qWaitFor([this] { return app->shows("pos-shell"); }, patientTimeoutMs)) {
            qWarning("signIn: no shell shown, the session %s: %s",
                     qPrintable(posSessionPhaseName(session.state().phase)),
                     qPrintable(session.state().error));
            return false;
        }
        // The cases compare English texts, so the cashier's language is set explicitly after the
        // sign-in.
        await(device.scope->read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        return true;
    }

    PosRealtimeController &realtime() { return device.scope->read(posRealtimeControllerProvider); }
    // Whether the notice still stands as an open one. A notice that is kept in the list but no
    // longer active gives false, the same as one that has left the list.
    bool listed(qint64 eventId)
    {
        for (const PosRealtimeNotice &notice : realtime().state().notices) {
            if (notice.eventId == eventId)
                return notice.isActive();
        }
        return false;
    }
    // The search starts from the given container because the shelf and the panel can both hold a
    // card for the same event, under the same object name.
    QQuickItem *card(const QString &container, qint64 eventId)
    {
        return QuickWindowDriver::item(app->item(container),
                                       QStringLiteral("realtime-notice-card-%1").arg(eventId));
    }
    // The shown button of that name on a card (each kind of card has its own row).
    QQuickItem *button(const QString &container, qint64 eventId, const QString &name)
    {
        return QuickWindowDriver::shownItem(card(container, eventId), name);
    }
    // Clicks a button of a card shown in `container`.
    bool tap(const QString &container, qint64 eventId, const QString &name)
    {
        // A missing or disabled button gives false and no click, so a case can also use tap() to
        // show that a button is off. Otherwise the click goes to the middle of the button, mapped
        // to scene coordinates.
        QQuickItem *target = button(container, eventId, name);
        if (!target || !target->isEnabled())
            return false;
        app->clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
        return true;
    }
    // Once the demo's waiting notices have all arrived, puts the ones matched first in the list
    // (newest first), so that their cards stand at the top of the shelf and of the panel.
    QList<qint64> bringToFront(const QList<std::function<bool(const PosRealtimeNotice &)>> &matches)
    {
        // On a timeout each matcher gets a 0, so the result keeps its length and the callers can
        // read it by position before they check the ids.
        if (!settleNotices())
            return QList<qint64>(matches.size(), 0);
        // Works on a copy and sets the whole list in one go at the end. With the matchers "order"
        // and "call", a list of [proof, call, order] becomes [order, call, proof], and the ids
        // come back in the matchers' order.
        QList<PosRealtimeNotice> rest = realtime().state().notices;
        QList<PosRealtimeNotice> front;
        QList<qint64> ids;
        for (const auto &match : matches) {
            // Stays 0 when no active notice matches, and is still appended, so that the ids line
            // up with the matchers.
            qint64 id = 0;
            for (qsizetype i = 0; i < rest.size(); ++i) {
                if (rest.at(i).isActive() && match(rest.at(i))) {
                    id = rest.at(i).eventId;
                    // Taking the notice out of the rest keeps a later matcher from choosing it
                    // again. The break must follow, because the removal shifts the positions the
                    // loop is counting.
                    front.append(rest.takeAt(i));
                    break;
                }
            }
            ids.append(id);
        }
        realtime().replaceNoticeState(front + rest);
        return ids;
    }
    // Waits until the realtime link has applied every event the demo holds for this terminal
    // and what they set going (a transfer proof's details, say) has ended.
    bool settleNotices()
    {
        // The service numbers its events, and the newest number for this terminal tells how far
        // the link has to come.
        const FakeRealtimeService &events = restaurant->findChild<DemoRealtime *>()->service();
        const QString terminal = QString::number(device.state().terminalId);
        // The newest id is asked for again on each try, so events raised during the wait are
        // waited for too. Only then does settled() wait for the work they started; the other way
        // round it could return before the last event had arrived.
        return QTest::qWaitFor([&] {
            return realtime().state().lastEventId >= events.newestEventId(terminal);
        }, patientTimeoutMs) && settled();
    }
    void openPanel()
    {
        // This is a toggle, so call it with the panel closed; on an open panel it would close it.
        // The result of the wait is dropped because the callers go on to wait for a card or a
        // count in the panel.
        device.scope->read(messageSidebarProvider).toggle();
        (void)QTest::qWaitFor([this] { return app->shows("realtime-message-side-panel"); },
                               patientTimeoutMs);
    }
    QString message()
    {
        // Empty when there is no message or it is hidden. resetShared() waits for that empty text
        // before it lets the next case begin.
        QQuickItem *shown = app->item(QStringLiteral("pos-snack-bar-text"));
        return shown && shown->isVisible() ? shown->property("text").toString() : QString();
    }
    qsizetype posts(const QString &path)
    {
        return device.cloud.requests("POST", path).size();
    }
    // From now on, the messages shown.
    const QStringList &messages()
    {
        // The recorder is made at the first call, so a case has to call messages() before the
        // action whose message it expects. The reference stays valid, and the list behind it goes
        // on growing, until the recorder is reset.
        if (!recorder)
            recorder = std::make_unique<MessageRecorder>(app->window()->contentItem());
        return recorder->texts;
    }
    std::unique_ptr<MessageRecorder> recorder;
    DemoBackoffice &backoffice() { return *restaurant->findChild<DemoBackoffice *>(); }
    // Marks one of the demo's additions decided, as another terminal would.
    void decideInDemo(const char *batchNo)
    {
        // This points at the demo's own record, so writing to it changes what the service answers
        // next. No event is raised here: the terminal's notice keeps asking for the decision until
        // an event or a read tells it otherwise.
        QJsonObject *order = backoffice().orderRecord(DemoBackoffice::orderWithAdditionId);
        // JSON values are copies. The batch has to be put back into the array, and the array back
        // into the order, or the change would be lost.
        QJsonArray batches = order->value("item_batches").toArray();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            QJsonObject batch = batches.at(i).toObject();
            if (batch.value("batch_no").toString() == QLatin1String(batchNo))
                batch.insert("status", "accepted");
            batches[i] = batch;
        }
        order->insert("item_batches", batches);
    }
    // The demo's first addition (a set, an orphan, a guest's request) left the only one of its
    // order waiting (an order keeps one addition notice), its card first on the shelf.
    qint64 bringAdditionToFront()
    {
        if (!settleNotices())
            return 0;
        // The later addition is marked decided before the event is raised, so that the first is
        // the one left waiting when the terminal hears about the order. Raised earlier, the event
        // could still speak for the later addition.
        decideInDemo(DemoBackoffice::laterAdditionBatchNo);
        auto *events = restaurant->findChild<DemoRealtime *>();
        events->raise(QStringLiteral("addition"), DemoRealtime::terminalOf(
                                                      DemoRestaurant::harbourRestaurantId));
        // The event travels over the realtime link, so the notice for the first addition appears
        // some time after it was raised. Without this wait there might be nothing to bring to the
        // front.
        if (!QTest::qWaitFor([this] { return pending(DemoBackoffice::pendingAdditionBatchNo); },
                             patientTimeoutMs))
            return 0;
        // Matches the batch number as well as the kind, and gives 0 when there is no such notice.
        return bringToFront({[](const PosRealtimeNotice &n) {
                   return n.requiresItemBatchDecision()
                       && n.batchNo == QLatin1String(DemoBackoffice::pendingAdditionBatchNo);
               }})
            .at(0);
    }
    // Opens the review of the demo's first addition from its card on the shelf; gives the
    // notice's event id once the review shows its content, else 0.
    qint64 openAdditionReview()
    {
        const qint64 id = bringAdditionToFront();
        // A card exists only after the shelf has laid out the changed list, so it is waited for
        // before the tap. An id of 0 finds no card and ends here as well.
        if (!QTest::qWaitFor([&] { return card(QStringLiteral("realtime-notice-shelf"), id); },
                             patientTimeoutMs)
            || !tap(QStringLiteral("realtime-notice-shelf"), id,
                    QStringLiteral("realtime-notice-review-addition")))
            return 0;
        // The view also has a failure state, so an open dialog alone does not show that the
        // addition was loaded. review() gives null until the dialog has fully opened and is
        // therefore asked first.
        if (!QTest::qWaitFor(
                [this] { return review() && review()->view() == QLatin1String("content"); },
                patientTimeoutMs))
            return 0;
        return id;
    }
    // Whether a notice still asks for a decision on the addition.
    bool pending(const char *batchNo)
    {
        // Having the batch number is not enough: a notice whose decision was taken may still be in
        // the list and does not count.
        const QList<PosRealtimeNotice> &notices = realtime().state().notices;
        return std::any_of(notices.cbegin(), notices.cend(), [batchNo](const PosRealtimeNotice &n) {
            return n.requiresItemBatchDecision() && n.batchNo == QLatin1String(batchNo);
        });
    }
    PosRealtimeNotice noticeOf(qint64 eventId)
    {
        // Gives a copy, so a case keeps the notice as it was after the controller's list has
        // changed. An unknown id gives a default notice; a case that builds on the result should
        // check it first, as additionReviewFailures() does.
        for (const PosRealtimeNotice &n : realtime().state().notices) {
            if (n.eventId == eventId)
                return n;
        }
        return {};
    }
    // The review dialog's state while it is open.
    RealtimeItemBatchReviewDialogState *review()
    {
        // A popup's "opened" is true only while it is fully open, not during its opening or
        // closing transition. The session can thus be read as soon as this is not null.
        QObject *popup = app->object(QStringLiteral("item-batch-review-popup"));
        if (!popup || !popup->property("opened").toBool())
            return nullptr;
        return qobject_cast<RealtimeItemBatchReviewDialogState *>(
            popup->property("session").value<QObject *>());
    }
    bool reviewClosed()
    {
        // Looks at "visible", which stays true through the closing transition. During a transition
        // review() gives null while this is still false, so the two are not opposites; use this
        // one to wait for the end of a review.
        QObject *popup = app->object(QStringLiteral("item-batch-review-popup"));
        return !popup || !popup->property("visible").toBool();
    }
    // Each line card of the open review, top to bottom: "name × quantity total {options}
    // [sub-item; sub-item] !note".
    QStringList reviewLines()
    {
        QList<QQuickItem *> cards;
        // Follows the visual children, since a list's delegates hang under its content item. The
        // search stops at a line card and does not look for further cards inside it.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *from) {
            for (QQuickItem *child : from->childItems()) {
                if (child->objectName().startsWith(QLatin1String("item-batch-review-line-")))
                    cards.append(child);
                else
                    walk(child);
            }
        };
        if (QQuickItem *list = app->item(QStringLiteral("item-batch-review-lines")))
            walk(list);
        // The order of child items says nothing about where they stand, so the cards are sorted by
        // position. Their y is relative to the parent, which works because the cards share one.
        std::sort(cards.begin(), cards.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        // A hidden text counts as empty, like a missing one, so the result holds what staff can
        // read and not what an unused label may still contain.
        auto textIn = [](QQuickItem *within, const char *name) {
            QQuickItem *found = QuickWindowDriver::item(within, QString::fromLatin1(name));
            return found && found->isVisible() ? found->property("text").toString() : QString();
        };
        QStringList out;
        for (QQuickItem *card : std::as_const(cards)) {
            // The quantity's text brings its own sign, so a line begins like "Extra chili oil × 1"
            // followed by its total.
            QString text = textIn(card, "item-batch-review-name") + " "
                + textIn(card, "item-batch-review-quantity") + " "
                + textIn(card, "item-batch-review-total");
            if (const QString options = textIn(card, "item-batch-review-options"); !options.isEmpty())
                text += " {" + options + "}";
            QList<QQuickItem *> rows;
            // The same search for the sub-item rows inside one card. They are sorted by position
            // below as well, since the expected strings list them from top to bottom.
            std::function<void(QQuickItem *)> rowsOf = [&](QQuickItem *from) {
                for (QQuickItem *child : from->childItems()) {
                    if (child->objectName() == QLatin1String("item-batch-review-child"))
                        rows.append(child);
                    else
                        rowsOf(child);
                }
            };
            rowsOf(card);
            std::sort(rows.begin(), rows.end(),
                      [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            QStringList children;
            // Only the name and the quantity are read for a sub-item, because its price is part of
            // the set's total.
            for (QQuickItem *row : std::as_const(rows))
                children.append(textIn(row, "item-batch-review-child-text") + " "
                                + textIn(row, "item-batch-review-child-quantity"));
            if (!children.isEmpty())
                text += " [" + children.join("; ") + "]";
            if (const QString note = textIn(card, "item-batch-review-note"); !note.isEmpty())
                text += " !" + note;
            out.append(text);
        }
        return out;
    }
    bool enabled(const char *name)
    {
        // An item that is not found counts as off.
        QQuickItem *found = app->item(QString::fromLatin1(name));
        return found && found->isEnabled();
    }
    QString shownText(const char *name)
    {
        // A hidden text reads as empty, which is how the cases check that the review shows no
        // message.
        QQuickItem *found = app->item(QString::fromLatin1(name));
        return found && found->isVisible() ? found->property("text").toString() : QString();
    }
    // The keyboard asking for a reason, once it is open.
    PosVirtualKeyboardDialogState *keyboard()
    {
        // Null until the keyboard has fully opened, so a case that waits for it does not type into
        // a dialog that is still on its way in.
        QObject *popup = app->object(QStringLiteral("pos-virtual-keyboard-text"));
        if (!popup || !popup->property("opened").toBool())
            return nullptr;
        return popup->property("keyboard").value<PosVirtualKeyboardDialogState *>();
    }
};

// Whether `upper` is drawn above `lower`: their branches under the nearest item they share,
// compared by z, then by their order among that item's children.
bool drawnAbove(QQuickItem *upper, QQuickItem *lower)
{
    // Both chains run from the window's root down to the item, so that they can be compared from
    // the start.
    QList<QQuickItem *> upperChain;
    QList<QQuickItem *> lowerChain;
    for (QQuickItem *item = upper; item; item = item->parentItem())
        upperChain.prepend(item);
    for (QQuickItem *item = lower; item; item = item->parentItem())
        lowerChain.prepend(item);
    // Counts the ancestors both chains begin with. For root/A/x and root/B/y it ends at 1, and A
    // and B are the branches to compare.
    qsizetype shared = 0;
    while (shared < upperChain.size() && shared < lowerChain.size()
           && upperChain.at(shared) == lowerChain.at(shared))
        ++shared;
    // With nothing in common, or with one item inside the other, there are no two branches to
    // compare and the answer is false. False therefore does not prove that the lower item is on
    // top; ask the other way round for that.
    if (shared == 0 || shared == upperChain.size() || shared == lowerChain.size())
        return false;
    // An item's z counts only among its siblings, so the branches are compared and not the two
    // items themselves.
    QQuickItem *a = upperChain.at(shared);
    QQuickItem *b = lowerChain.at(shared);
    if (a->z() != b->z())
        return a->z() > b->z();
    // With an equal z Qt Quick draws later children over earlier ones.
    const QList<QQuickItem *> siblings = upperChain.at(shared - 1)->childItems();
    return siblings.indexOf(a) > siblings.indexOf(b);
}

// Object names of the two places that show notice cards. The list inside each of them has the same
// name with "-list" added.
const QString panel = QStringLiteral("realtime-message-side-panel");
const QString shelf = QStringLiteral("realtime-notice-shelf");

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// every data row; a slot ending in _data fills the rows for the slot of that name. The shared
// application is thus put back between the rows of a table as well as between cases.
class TestShellNotices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths to places of their own, so it is switched on before
        // anything can look up a settings or cache path. The process setup must also be done
        // before the first case builds an application.
        QStandardPaths::setTestModeEnabled(true);
        prepareSessionTests(m_settingsDir);
        PosApplication::prepareProcess();
    }

    void init() { forgetCachedMenus(); }

    // Puts the shared application back as it was signed in: what a case changed is undone, or
    // the next case signs in afresh.
    void cleanup()
    {
        // This runs after a failed case too. The application may have been made by an earlier
        // case, so it is also reset after cases that did not use it; when the reset does not
        // succeed it is destroyed, and the next signedIn() builds a new one.
        if (m_screen && !resetShared())
            m_screen.reset();
    }

    void kindTable_data()
    {
        // Icon and accent follow the kind of notice, while the button row follows what is still to
        // be decided. The last row shows the difference: a resolved proof keeps the look of a
        // transfer but offers just the acknowledgement.
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<NoticeActionRow>("row");
        // A partly paid order still waits for payment, so it gets the payment row and not the
        // accept and reject buttons.
        QTest::newRow("awaiting payment") << orderNotice("auto_paid", "partial") << "payments"
                                          << QColor(0xF79009) << NoticeActionRow::payment;
        QTest::newRow("awaiting acceptance") << orderNotice() << "assignment_turned_in"
                                             << QColor(0xD92D20) << NoticeActionRow::order;
        QTest::newRow("addition") << additionNotice("", "") << "add_shopping_cart"
                                  << QColor(0xF79009) << NoticeActionRow::itemBatch;
        QTest::newRow("transfer proof") << transferNotice(0, "", "") << "account_balance_wallet"
                                        << QColor(0xB56A00) << NoticeActionRow::transfer;
        // The same order.created event with a status past "submitted": there is nothing left to
        // accept, and the card becomes a plain receipt to acknowledge.
        PosRealtimeNotice accepted = orderNotice();
        accepted.orderStatus = QStringLiteral("accepted");
        QTest::newRow("order already taken") << accepted << "receipt" << QColor(0x5E7CE2)
                                             << NoticeActionRow::acknowledge;
        QTest::newRow("items added") << typed("order.items_added") << "add_shopping_cart"
                                     << QColor(0x5E7CE2) << NoticeActionRow::acknowledge;
        QTest::newRow("waiter call") << typed("waiter_call.created") << "room_service"
                                     << QColor(0xFF8A00) << NoticeActionRow::waiterCall;
        QTest::newRow("print task") << typed("print.task.created") << "print" << QColor(0x18A058)
                                    << NoticeActionRow::acknowledge;
        QTest::newRow("anything else") << typed("catalog.changed") << "notifications_active"
                                       << QColor(0x5E7CE2) << NoticeActionRow::acknowledge;
        // A resolved decision asks for nothing any more.
        PosRealtimeNotice resolvedProof = transferNotice(100, "", "");
        resolvedProof.resolved = true;
        QTest::newRow("resolved proof") << resolvedProof << "account_balance_wallet"
                                        << QColor(0xB56A00) << NoticeActionRow::acknowledge;
    }

    void kindTable()
    {
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(QString, icon);
        QFETCH(QColor, accent);
        QFETCH(NoticeActionRow, row);
        // The parentheses around the braced value are needed because the macro would otherwise
        // take the comma inside it for the end of an argument.
        QCOMPARE(noticeKindLook(notice), (NoticeKindLook{icon, accent}));
        QCOMPARE(noticeActionRow(notice), row);
    }

    void chips_data()
    {
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<QList<NoticeChip>>("chips");
        const NoticeChip table{QStringLiteral("Table 4"), false};
        // Waiting time is counted in whole minutes: 299 seconds give 4 minutes, and 300 give 5.
        // The chip's flag turns on exactly at 5 minutes, so these two rows hold the limit from
        // both sides.
        QTest::newRow("4:59") << orderNotice() << 299
                              << QList<NoticeChip>{table, {"Waiting 4 min", false}};
        QTest::newRow("5:00") << orderNotice() << 300
                              << QList<NoticeChip>{table, {"Waiting 5 min", true}};
        QTest::newRow("under a minute") << orderNotice() << 59
                                        << QList<NoticeChip>{table, {"Just submitted", false}};
        // A terminal's clock may run behind the service's, which makes a notice look 600 seconds
        // younger than new. It then reads as just submitted and shows no negative waiting time.
        QTest::newRow("created in the future")
            << orderNotice() << -600 << QList<NoticeChip>{table, {"Just submitted", false}};
        // An order waiting for payment keeps the same words at any age; only the flag changes, at
        // the same 300 seconds.
        QTest::newRow("payment at 4:59")
            << orderNotice("auto_paid") << 299
            << QList<NoticeChip>{table, {"Awaiting payment before preparation", false}};
        QTest::newRow("payment at 5:00")
            << orderNotice("auto_paid") << 300
            << QList<NoticeChip>{table, {"Awaiting payment before preparation", true}};
        // The three chips come in a fixed order: the table, the amount and the reference. The flag
        // stands on the amount, whatever the age.
        QTest::newRow("transfer") << transferNotice(4280, "QV-5102", "Table 5") << 0
                                  << QList<NoticeChip>{{"Table 5", false},
                                                       {"€42.80", true},
                                                       {"QV-5102", false}};
        // An amount of 0 and an empty reference leave their chips out, so no "€0.00" is shown.
        QTest::newRow("transfer without amount or reference")
            << transferNotice(0, "", "Table 5") << 0 << QList<NoticeChip>{{"Table 5", false}};
        // Without a table or a label there is nothing to tell whose transfer it is, and the whole
        // row stays empty although the amount and the reference are known.
        QTest::newRow("transfer without table or label")
            << transferNotice(4280, "QV-5102", "") << 0 << QList<NoticeChip>{};
        // The label A27 takes the place of the missing table. The other chips come from the
        // sequence 2, the item count 3 and the total of 1250 minor units.
        QTest::newRow("addition") << additionNotice("", "A27") << 0
                                  << QList<NoticeChip>{{"A27", false},
                                                       {"Addition 2", false},
                                                       {"3 items", false},
                                                       {"€12.50", false}};
        QTest::newRow("addition without table or label")
            << additionNotice("", "") << 0 << QList<NoticeChip>{};
    }

    void chips()
    {
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(int, ageSeconds);
        QFETCH(QList<NoticeChip>, chips);
        // The current time is an argument of noticeChips(), so an age is set by adding seconds to
        // the creation time and no case has to wait.
        QCOMPARE(noticeChips(notice, created.addSecs(ageSeconds), "en"), chips);
    }

    void texts_data()
    {
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<QString>("langCode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // A notice built from an event can be worded again later from that event. The row below
        // takes one built in English, asks for Spanish, and expects what the same event gives when
        // it is built in Spanish, so the table does not repeat the translations.
        PosRealtimeEnvelope waiterCall;
        waiterCall.eventId = 7;
        waiterCall.eventType = QStringLiteral("waiter_call.created");
        waiterCall.payload = {{"waiter_call_id", 307}, {"table_name", "Terrace 1"},
                              {"call_type", "water"}};
        const auto english = PosRealtimeEvents::noticeFromEvent(waiterCall, "en", created);
        const auto spanish = PosRealtimeEvents::noticeFromEvent(waiterCall, "es", created);
        QTest::newRow("built in English, shown in Spanish")
            << *english << "es" << spanish->title << spanish->message;
        // With no event behind it there is nothing to translate from, so title and message stay as
        // given even when Chinese is asked for.
        PosRealtimeNotice given = typed("waiter_call.created");
        given.title = QStringLiteral("Service call");
        given.message = QStringLiteral("Table 3 water");
        QTest::newRow("made without an event: as given")
            << given << "zh-CN" << "Service call" << "Table 3 water";
        // With neither text nor event the wording comes from the kind of notice; the next row
        // shows that a kind without notices gives two empty strings.
        QTest::newRow("no text and no event: its kind's")
            << typed("order.items_added") << "en" << "Items added" << "Items were added";
        QTest::newRow("no text, a kind without notices: none")
            << typed("catalog.changed") << "en" << "" << "";
    }

    // The card builds its texts again in the cashier's language.
    void texts()
    {
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(QString, langCode);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QCOMPARE(noticeTexts(notice, langCode), (NoticeTexts{title, message}));
    }

    // The demo's guest order is accepted from the shelf: the notice leaves at once, the refresh
    // counter moves, the tables are read again and the message says so; the demo's waiter call is
    // resolved from the side panel.
    void acceptAndResolve()
    {
        // Must come before m_screen is used, which is null until the first successful sign-in.
        // QVERIFY leaves the case when it fails.
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        // The two ids come back in the order of the matchers: the order first, then the waiter
        // call. Moving both to the front keeps their cards within reach of a click.
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) {
            return n.eventType == QLatin1String("waiter_call.created");
        }});
        const qint64 order = ids.at(0);
        const qint64 call = ids.at(1);
        QVERIFY(order != 0 && call != 0);
        QTRY_VERIFY(screen.card(shelf, order));
        // The shelf brings the newest card into view after the list changed: tap once it stands.
        QTRY_VERIFY(screen.app->isSettled(screen.app->item(shelf)));
        // The counter and the number of table reads are noted before the tap. The checks below ask
        // only for growth, since other reads may happen for reasons of their own.
        const qint64 tick = screen.realtime().state().refreshTick;
        const qsizetype tableReads = screen.device.cloud.requests("GET", "/v2/pos/restaurants/*/tables").size();
        QVERIFY(screen.tap(shelf, order, "realtime-notice-accept"));
        QTRY_VERIFY(!screen.listed(order));
        QVERIFY(screen.realtime().state().refreshTick > tick);
        QTRY_COMPARE(screen.message(), QStringLiteral("Order accepted and sent to preparation"));
        QTRY_VERIFY(screen.device.cloud.requests("GET", "/v2/pos/restaurants/*/tables").size() > tableReads);
        const auto accepts = screen.device.cloud.requests(
            "POST", QStringLiteral("/v2/pos/orders/%1/accept").arg(DemoRealtime::orderToAcceptId));
        // A single request shows that the tap was not sent twice. The idempotency key lets the
        // service recognise a repeated request as the same decision.
        QCOMPARE(accepts.size(), 1);
        QVERIFY(accepts.first().header("Idempotency-Key").startsWith("pos-order-accept-"));
        // The order must be free again once the answer is in, or the buttons of its cards would
        // stay off.
        QVERIFY(screen.realtime().state().processingOrderIds.isEmpty());

        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, call));
        QVERIFY(screen.tap(panel, call, "realtime-notice-resolve"));
        QTRY_VERIFY(!screen.listed(call));
        QTRY_COMPARE(screen.message(), QStringLiteral("Service call marked as resolved"));
        // Warnings collected on the way fail the case even when every step gave the right result;
        // they are printed as the reason, one to a line.
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // Declining the reject and cancel questions sends nothing; a 401 on reject signs out and the
    // card's message names the failure.
    void declinedQuestionsAndAnUnauthorizedReject()
    {
        // Signs out: its own application.
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) { return n.requiresPaymentBeforeAcceptance(); }});
        const qint64 order = ids.at(0);
        const qint64 unpaid = ids.at(1);
        QVERIFY(order != 0 && unpaid != 0);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order) && screen.card(panel, unpaid));
        // QVERIFY inside a lambda returns from the lambda only. A failed step here is recorded,
        // but the case runs on, so the checks that follow may fail as a consequence.
        auto declineQuestion = [&](qint64 id, const char *button) {
            QVERIFY(screen.tap(panel, id, QString::fromLatin1(button)));
            QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
                        && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
            QVERIFY(screen.app->click("pos-confirm-dialog-cancel"));
            // A closed dialog may be gone or just hidden, so both count as closed.
            QTRY_VERIFY(!screen.app->object("pos-confirm-dialog")
                        || !screen.app->object("pos-confirm-dialog")->property("visible").toBool());
        };
        // The tasks already running are counted before the questions are asked, and settled() gets
        // that number as its base. The checks for no requests then come after the declined actions
        // have ended, and a request sent late would still be seen.
        const int running = posSpawnedTasksInFlight();
        declineQuestion(order, "realtime-notice-reject");
        declineQuestion(unpaid, "payment-notice-cancel-unpaid");
        QVERIFY(settled(running));
        const QString rejectPath =
            QStringLiteral("/v2/pos/orders/%1/reject").arg(DemoRealtime::orderToAcceptId);
        QCOMPARE(screen.posts(rejectPath), 0);
        QCOMPARE(screen.posts(QStringLiteral("/v2/pos/orders/%1/cancel-unpaid")
                                  .arg(DemoRealtime::autoPaidOrderId)),
                 0);
        QVERIFY(screen.listed(order) && screen.listed(unpaid));

        // Routes are replaced by their pattern.
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/reject"),
                               FakeReply::error(401, QStringLiteral("UNAUTHORIZED"),
                                                QStringLiteral("Session expired")));
        QVERIFY(screen.tap(panel, order, "realtime-notice-reject"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
                    && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        // The 401 ends the staff member's session, and the phase becomes locked.
        QTRY_COMPARE(screen.device.state().phase, PosSessionPhase::locked);
        // One request in all: the declined question sent none, and the 401 did not lead to a
        // second attempt.
        QCOMPARE(screen.posts(rejectPath), 1);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A guest's order the demo took payment for before the restaurant decided on it, rejected
    // from its notice: staff are told the guest paid for it and must have it back, and the
    // refund opens there for what the order's own record says it collected.
    void aPaidOrderRejectedFromItsNoticeOffersItsRefund()
    {
        // Changes the demo's orders: its own application.
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        const std::shared_ptr<PosApiClient> client = screen.device.scope->read(posApiClientProvider);
        QVERIFY(client);
        // The guest's payment is made through the API client, as a cash desk would make it: a
        // shift is opened, a bill is made for the order, and the bill's whole total is paid by
        // card.
        const qint64 orderId = DemoRealtime::orderToAcceptId;
        (void)await(client->openShift(20000, {}));
        const QJsonObject bill = await(client->createSettlementBill({orderId}));
        PosApiClient::PaymentRequest payment;
        payment.settlementBillId = bill.value("id").toInteger();
        payment.paymentMethodId = DemoBackoffice::cardMethodId;
        payment.amountMinor = bill.value("total_minor").toInteger();
        await(client->createPayment(payment));
        // What the demo's checkout has recorded for the order, and not the bill's total. The
        // message and the refund form below are both measured against this amount.
        const qint64 collected = screen.restaurant->findChild<DemoCheckout *>()->collectedFor(orderId);
        QVERIFY(collected > 0);

        // The order id is part of the match, because the payment belongs to this one order and
        // another order waiting for acceptance would have nothing to refund.
        const qint64 order = screen.bringToFront({[](const PosRealtimeNotice &n) {
            return n.requiresOrderAcceptance() && n.orderId == DemoRealtime::orderToAcceptId;
        }}).first();
        QVERIFY(order != 0);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order));
        QVERIFY(screen.tap(panel, order, "realtime-notice-reject"));
        QTRY_VERIFY(screen.app->object("pos-confirm-dialog")
                    && screen.app->object("pos-confirm-dialog")->property("opened").toBool());
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));

        // A second question follows the rejection. It is found under a name of its own, but the
        // message and buttons inside it have the names of the common confirmation dialog, which is
        // why those are used below.
        QTRY_VERIFY(screen.app->object("rejected-order-refund-due")
                    && screen.app->object("rejected-order-refund-due")->property("opened").toBool());
        // The order is already rejected when the refund is offered, so leaving that question
        // unanswered would not undo the decision.
        QCOMPARE(screen.backoffice().order(orderId).value("status").toString(), QString("rejected"));
        QCOMPARE(screen.app->item("pos-confirm-dialog-message")->property("text").toString(),
                 QStringLiteral("Order rejected. The guest paid %1 for it: give it back.")
                     .arg(formatMoneyMinor(collected, "EUR")));
        QVERIFY(screen.app->click("pos-confirm-dialog-confirm"));
        QTRY_VERIFY(screen.app->object("refund-dialog"));
        auto *refund = qobject_cast<RefundDialogState *>(
            screen.app->object("refund-dialog")->property("session").value<QObject *>());
        QVERIFY(refund);
        // The amount is read once the dialog has reached its form, where it stands filled in. It
        // is compared as the text a cashier would type and not as formatted money.
        QTRY_COMPARE(refund->view(), QString("form"));
        QCOMPARE(refund->amountField()->text(), formatCashTenderInput(collected, "EUR"));
    }

    void printCounts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("message");
        QTest::newRow("two jobs") << QJsonObject{{"jobs_queued", 2}} << 2
                                  << "The unpaid order confirmation was sent to the cashier printer.";
        QTest::newRow("none") << QJsonObject{{"jobs_queued", 0}} << 0
                              << "This print request is already queued.";
        // An answer without the count is taken as 0, so staff read that the print is already
        // queued and no order is marked as printing.
        QTest::newRow("missing") << QJsonObject{} << 0 << "This print request is already queued.";
    }

    // The order confirmation print: queued jobs mark the order's notices pending (their print
    // button goes off); none starts a re-check of the acceptance notices. The payment print
    // changes no notice.
    void printCounts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, queued);
        QFETCH(QString, message);
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const QList<qint64> ids = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }, [](const PosRealtimeNotice &n) { return n.requiresPaymentBeforeAcceptance(); }});
        const qint64 order = ids.at(0);
        const qint64 unpaid = ids.at(1);
        QVERIFY(order != 0 && unpaid != 0);
        const QString orderPrint = QStringLiteral("/v2/pos/orders/%1/confirmation-prints")
                                       .arg(DemoRealtime::orderToAcceptId);
        const QString paymentPrint = QStringLiteral("/v2/pos/orders/%1/payment-confirmation-print")
                                         .arg(DemoRealtime::autoPaidOrderId);
        // Routes are replaced by their pattern.
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/confirmation-prints"),
                               FakeReply::json(answer));
        // Both print routes give the row's answer, so the payment print below also meets the case
        // of queued jobs and still must not mark its notice. cleanup() puts the routes back after
        // the row.
        screen.device.cloud.on("POST",
                               QStringLiteral("/v2/pos/orders/*/payment-confirmation-print"),
                               FakeReply::json(answer));
        // The re-check lists the orders still waiting for acceptance.
        const QString orderRead = QStringLiteral("/v2/pos/orders");
        // Noted before the print, so that the read started by an answer of 0 can be told from
        // reads made earlier.
        const qsizetype reads = screen.device.cloud.requests("GET", orderRead).size();
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order));

        QVERIFY(screen.tap(panel, order, "realtime-notice-print"));
        QTRY_COMPARE(screen.message(), message);
        QCOMPARE(screen.posts(orderPrint), 1);
        auto noticeOf = [&](qint64 id) {
            for (const PosRealtimeNotice &n : screen.realtime().state().notices) {
                if (n.eventId == id)
                    return n;
            }
            return PosRealtimeNotice();
        };
        // Two jobs mark the notice pending; an answer of 0 or without a count leaves it unmarked.
        QCOMPARE(noticeOf(order).orderConfirmationPrint.state == OrderConfirmationPrintState::pending,
                 queued > 0);
        QQuickItem *print = screen.button(panel, order, "realtime-notice-print");
        // The button is also off while the request runs, so its final state is waited for: off
        // with jobs queued, on again without.
        QTRY_COMPARE(print->isEnabled(), queued == 0);
        if (queued == 0)
            QTRY_VERIFY(screen.device.cloud.requests("GET", orderRead).size() > reads);

        // The whole notice is kept and compared below, so a change to any compared field by the
        // payment print would show.
        const PosRealtimeNotice before = noticeOf(unpaid);
        QTRY_VERIFY(screen.card(panel, unpaid));
        QVERIFY(screen.tap(panel, unpaid, "payment-notice-print-confirmation"));
        QTRY_COMPARE(screen.posts(paymentPrint), 1);
        // Wait until the action has ended before comparing; a change made when the answer arrives
        // would otherwise be missed.
        QTRY_VERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        QCOMPARE(noticeOf(unpaid), before);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // While one action of an order runs, both cards of that order have their buttons off and a
    // second action sends nothing; the flag goes when the answer comes.
    void oneActionPerOrder()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const qint64 order = screen.bringToFront({[](const PosRealtimeNotice &n) { return n.requiresOrderAcceptance(); }}).at(0);
        QVERIFY(order != 0);
        // A second card of the same order: a payment notice of the guest's order.
        PosRealtimeNotice twin;
        for (const PosRealtimeNotice &n : screen.realtime().state().notices) {
            if (n.eventId == order)
                twin = n;
        }
        // The copy keeps the order id, which is what ties both cards to one action. It needs an
        // event id of its own so that its card can be found separately, and the payment fields
        // turn it into a payment notice.
        twin.eventId = 777001;
        twin.acceptanceMode = QStringLiteral("auto_paid");
        twin.paymentStatus = QStringLiteral("unpaid");
        QList<PosRealtimeNotice> notices = screen.realtime().state().notices;
        notices.prepend(twin);
        screen.realtime().replaceNoticeState(notices);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, order) && screen.card(panel, twin.eventId));

        const QString acceptPath =
            QStringLiteral("/v2/pos/orders/%1/accept").arg(DemoRealtime::orderToAcceptId);
        // The answer is held back so that the order stays in progress while the buttons are looked
        // at. It has to be released below, or the action would never end.
        screen.device.cloud.hold("POST", acceptPath);
        QVERIFY(screen.tap(panel, order, "realtime-notice-accept"));
        QTRY_VERIFY(screen.realtime().state().isOrderProcessing(DemoRealtime::orderToAcceptId));
        for (const char *button : {"payment-notice-later", "payment-notice-print-confirmation",
                                   "payment-notice-cancel-unpaid", "payment-notice-collect-payment"}) {
            QQuickItem *item = screen.button(panel, twin.eventId, QString::fromLatin1(button));
            QVERIFY2(item && !item->isEnabled(), button);
        }
        QVERIFY(!screen.button(panel, order, "realtime-notice-reject")
                     ->isEnabled());
        PosRealtimeNotice notice = twin;
        // The twin's buttons are off, so the controller is called directly. The call returns
        // without sending a request because the order already has an action running.
        await(screen.realtime().cancelPendingPaymentOrderNotice(notice));
        QCOMPARE(screen.posts(QStringLiteral("/v2/pos/orders/%1/cancel-unpaid")
                                  .arg(DemoRealtime::orderToAcceptId)),
                 0);
        screen.device.cloud.releaseAll("POST", acceptPath);
        QTRY_VERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // The shelf takes the first five active notices not put aside, the panel (in the shelf's
    // place while open) lists every active one; Later snoozes a persistent notice and dismisses
    // any other; Snooze all empties the shelf only; "View and review" opens the transfer review.
    void shelfPanelLaterAndReview()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        // Events still on their way would add to the list set below, so they are let in first and
        // the counts stay exact.
        QVERIFY(screen.settleNotices());
        QList<PosRealtimeNotice> notices;
        // Notice 1 is a transfer proof and the others are waiter calls; 2 is persistent, and 6 and
        // 7 are already put aside. That leaves 1 to 5 for the shelf and all seven for the panel.
        for (int i = 1; i <= 7; ++i) {
            PosRealtimeNotice n = typed(i == 1 ? "payment.manual_transfer.proof_submitted"
                                               : "waiter_call.created");
            n.eventId = 880000 + i;
            n.title = QStringLiteral("Notice %1").arg(i);
            n.manualTransferRequestId = i == 1 ? 5101 : 0;
            n.waiterCallId = i == 1 ? 0 : 600 + i;
            n.persistent = i == 2;
            n.hiddenFromPopup = i == 6 || i == 7; // put aside
            notices.append(n);
        }
        screen.realtime().replaceNoticeState(notices);
        screen.openPanel();
        // Gives -1 when the list is not found, so a missing list cannot pass for an empty one.
        auto countIn = [&](const QString &container) {
            QQuickItem *list = QuickWindowDriver::item(screen.app->item(container),
                                                       container + QStringLiteral("-list"));
            return list ? list->property("count").toInt() : -1;
        };
        QTRY_COMPARE(countIn(shelf), 5);
        QTRY_COMPARE(countIn(panel), 7);

        QVERIFY(screen.tap(panel, 880002, "realtime-notice-later")); // persistent: snoozed
        QVERIFY(screen.tap(panel, 880003, "realtime-notice-later")); // dismissed
        // Later on notice 2 only takes it off the shelf, while on notice 3 it removes the notice
        // altogether. The panel goes from 7 to 6 and the shelf from 5 to 3; the ones put aside do
        // not move up into the free places.
        QTRY_COMPARE(countIn(panel), 6);
        QTRY_COMPARE(countIn(shelf), 3);
        // The list's count follows the model at once; its cards follow at the view's next layout.
        QTRY_VERIFY(!screen.card(panel, 880003));
        QVERIFY(screen.card(panel, 880002));

        // The cashier may review transfers: the review dialog opens for the proof's request.
        QVERIFY(screen.device.state().permissions.contains("payment.read"));
        QVERIFY(screen.tap(panel, 880001, "realtime-notice-review"));
        QTRY_VERIFY(screen.app->object("manual-transfer-review-dialog")
                    && screen.app->object("manual-transfer-review-dialog")
                           ->property("opened").toBool());
        QVERIFY(screen.app->click("manual-transfer-review-close"));
        QTRY_VERIFY(!screen.app->object("manual-transfer-review-dialog")
                    || !screen.app->object("manual-transfer-review-dialog")
                            ->property("visible").toBool());

        // The bell closes the panel, which gives the shelf its place back; the button that snoozes
        // all stands on the shelf.
        QVERIFY(screen.app->click("pos-shell-bell"));
        QTRY_VERIFY(screen.app->shows(shelf));
        QVERIFY(screen.app->click("realtime-notice-shelf-snooze-all"));
        QTRY_VERIFY(!screen.app->shows(shelf));
        screen.openPanel();
        // Still the six from before: snoozing took no notice away, it only put the remaining three
        // aside.
        QTRY_COMPARE(countIn(panel), 6);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A dialog opened while notices stand on the shelf is drawn above them, its dimmed
    // background too: a tap there reaches the dialog's background, not the shelf under it.
    void dialogsStandAboveNotices()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        QVERIFY(screen.settleNotices());
        QTRY_VERIFY(screen.app->shows(shelf));
        const QList<PosRealtimeNotice> before = screen.realtime().state().notices;
        auto &cashier = screen.device.scope->read(cashierControllerProvider);
        // The dialog's task ends when the dialog closes, so it is started without being awaited.
        // Awaiting it here would stop the case before it could look at the open dialog.
        posSpawn(showPOSMemberLookupDialog(screen.app->item(QStringLiteral("pos-shell")), &cashier,
                                           cashier.state()));
        QTRY_VERIFY(screen.app->object("member-lookup-dialog")
                    && screen.app->object("member-lookup-dialog")->property("opened").toBool());

        QQuickItem *dialog = screen.app->object("member-lookup-dialog")
                                 ->property("contentItem").value<QQuickItem *>();
        // Climbs from the dialog's content to the item directly under the window's content item.
        // That is the branch whose place decides what is drawn above the shelf.
        QQuickItem *layer = dialog;
        while (layer && layer->parentItem() != screen.app->window()->contentItem())
            layer = layer->parentItem();
        // The dialog and its dimmed background live in the window's popup layer, which the
        // shelf is not part of and which is drawn above it.
        QVERIFY(layer && layer->inherits("QQuickOverlay"));
        QQuickItem *shelfItem = screen.app->item(shelf);
        // Asked both ways, because drawnAbove() also gives false when it cannot compare the two
        // items.
        QVERIFY(!drawnAbove(shelfItem, layer));
        QVERIFY(drawnAbove(layer, shelfItem));
        QVERIFY(drawnAbove(dialog, shelfItem));

        // The click is aimed at the spot where the shelf has its button for snoozing all. The
        // dimmed background takes it and closes the dialog, and the unchanged notices show that
        // the button under it got nothing.
        QQuickItem *snoozeAll = screen.app->item(QStringLiteral("realtime-notice-shelf-snooze-all"));
        screen.app->clickAt(snoozeAll->mapToScene(
            QPointF(snoozeAll->width() / 2, snoozeAll->height() / 2)));
        QTRY_VERIFY(!screen.app->object("member-lookup-dialog")
                    || !screen.app->object("member-lookup-dialog")->property("visible").toBool());
        QCOMPARE(screen.realtime().state().notices, before);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    void additionReviewTree_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<PosRealtimeNotice>("notice");
        QTest::addColumn<QString>("review");
        // The notice has no table and a total of 0, so most rows show what the review takes from
        // the order: the table code T4 and the sum of the lines.
        PosRealtimeNotice notice = additionNotice("", "A11");
        notice.batchNo = QStringLiteral("B2");
        notice.batchTotalMinor = 0;
        // Rolls at 0 and Tea at 150 go under the Lunch set, which becomes 1190 + 0 + 150 = 1340.
        // The chili oil's parent is the Soup, which is not in this addition, so it stands alone.
        // Pudding is cancelled, Water belongs to B3, and the two entries that are not objects are
        // skipped. The total is 1340 + 50 + 840 = 2230.
        QTest::newRow("a set with two sub-items, an orphan, other statuses")
            << batchOrder({QJsonObject{{"id", 1}, {"name", "Soup"}, {"total_minor", 1290},
                                       {"status", "active"}},
                           5, "not an item",
                           batchItem(10, "Lunch set", 1190, {{"options_text", "Spicy"}}),
                           batchItem(11, "Rolls", 0,
                                     {{"parent_order_item_id", 10}, {"combo_group_name", "Starter"}}),
                           batchItem(12, "Tea", 150,
                                     {{"parent_order_item_id", 10}, {"combo_group_name", "Drink"},
                                      {"quantity", 2}}),
                           batchItem(13, "Chili oil", 50, {{"parent_order_item_id", 1}}),
                           batchItem(14, "Pudding", 480, {{"status", "cancelled"}}),
                           batchItem(15, "Dumplings", 840,
                                     {{"status", "active"}, {"note", "No coriander"}}),
                           batchItem(16, "Water", 100, {{"add_batch_no", "B3"}})})
            << notice
            << "#2 T4 A11 EUR 2230/5000: Lunch set x1 1340 {Spicy} [Starter/Rolls x1 0; "
               "Drink/Tea x2 150] | Chili oil x1 50 | Dumplings x1 840 !No coriander";
        // Sums climb through every level: the Sauce's 30 makes the Box 230 and the Platter 1230.
        // The Sauce also names its parent as the text "21", which must match the number 21.
        QTest::newRow("deeper levels nest")
            << batchOrder({batchItem(20, "Platter", 1000),
                           batchItem(21, "Box", 200, {{"parent_order_item_id", 20}}),
                           batchItem(22, "Sauce", 30,
                                     {{"order_item_id", 23}, {"parent_order_item_id", "21"},
                                      {"combo_group_name", "Dip"}})})
            << notice << "#2 T4 A11 EUR 1230/5000: Platter x1 1230 [Box x1 230 [Dip/Sauce x1 30]]";
        // A missing, blank or null quantity counts as 1, and " 1.5 " is trimmed but otherwise kept
        // as written. The quantity does not multiply the price: two of A still cost the 100 given
        // as its line total, and the five lines make 500.
        QTest::newRow("quantities as written, else 1")
            << batchOrder({batchItem(30, "A", 100, {{"quantity", 2}}), batchItem(31, "B", 100),
                           batchItem(32, "C", 100, {{"quantity", "  "}}),
                           batchItem(33, "D", 100, {{"quantity", " 1.5 "}}),
                           batchItem(34, "E", 100, {{"quantity", QJsonValue::Null}})})
            << notice << "#2 T4 A11 EUR 500/5000: A x2 100 | B x1 100 | C x1 100 | D x1.5 100 | E x1 100";
        // A table and a total above 0 on the notice win over the order's: Terrace 2 replaces T4,
        // and 999 stands although the one line comes to 100.
        PosRealtimeNotice named = notice;
        named.tableName = QStringLiteral("Terrace 2");
        named.batchTotalMinor = 999;
        QTest::newRow("the notice's table and total stand")
            << batchOrder({batchItem(40, "A", 100)}) << named
            << "#2 Terrace 2 A11 EUR 999/5000: A x1 100";
        // The sequence is read from the key "sequence" too, even as text. A table code of one
        // space is passed over for the table name, and an empty currency on the order gives way to
        // the notice's USD.
        PosRealtimeNotice dollars = notice;
        dollars.currency = QStringLiteral("USD");
        QTest::newRow("older keys and blanks")
            << batchOrder({batchItem(41, "A", 100)},
                          {QJsonObject{{"batch_no", "B2"}, {"status", "submitted"}, {"sequence", "4"}}},
                          {{"table_code", " "}, {"table_name", "Table 4"}, {"currency", ""}})
            << dollars << "#4 Table 4 A11 USD 100/5000: A x1 100";
        // Without a sequence on the batch the review gives 0; the 2 on the notice does not fill in
        // for it.
        QTest::newRow("no sequence")
            << batchOrder({batchItem(42, "A", 100)},
                          {QJsonObject{{"batch_no", "B2"}, {"status", "submitted"}}})
            << notice << "#0 T4 A11 EUR 100/5000: A x1 100";
        // B repeats the id 50 and names it as its parent, so it goes under A, the first item with
        // that id. C is its own parent and so belongs under no line: it is left out and adds
        // nothing to 110. The tree must still come to an end with such ids.
        QTest::newRow("ids that repeat or point at themselves")
            << batchOrder({batchItem(50, "A", 100),
                           batchItem(50, "B", 10, {{"parent_order_item_id", 50}}),
                           batchItem(51, "C", 5, {{"parent_order_item_id", 51}})})
            << notice << "#2 T4 A11 EUR 110/5000: A x1 110 [B x1 10]";
        // The number 7 among the batches is skipped, and B1 is not the batch that the notice
        // speaks of.
        QTest::newRow("no such batch")
            << batchOrder({batchItem(60, "A", 100)},
                          {7, QJsonObject{{"batch_no", "B1"}, {"status", "submitted"}}})
            << notice << "! ORDER_BATCH_NOT_FOUND";
        // The batch is there but is no longer "submitted", which gets its own code so that staff
        // can be told someone has already decided.
        QTest::newRow("decided")
            << batchOrder({batchItem(61, "A", 100)},
                          {QJsonObject{{"batch_no", "B2"}, {"status", "accepted"}}})
            << notice << "! ORDER_BATCH_ALREADY_DECIDED";
        // The batch still waits, but its one item was rejected and the other item belongs to B3,
        // so there would be nothing to show.
        QTest::newRow("nothing left to review")
            << batchOrder({batchItem(62, "A", 100, {{"status", "rejected"}}),
                           batchItem(63, "B", 100, {{"add_batch_no", "B3"}})})
            << notice << "! ORDER_BATCH_EMPTY";
        QTest::newRow("no items") << batchOrder({}) << notice << "! ORDER_BATCH_EMPTY";
    }

    // The review is the order's items of the addition, sub-items under their set and summed
    // into it; what no longer waits or belongs elsewhere is left out.
    void additionReviewTree()
    {
        QFETCH(QJsonObject, order);
        QFETCH(PosRealtimeNotice, notice);
        QFETCH(QString, review);
        QCOMPARE(describeReview(order, notice), review);
    }

    // The review's own refusals and the service's, as the controller gives them.
    void additionReviewFailures()
    {
        // Signs out: its own application.
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        PosRealtimeNotice notice = screen.noticeOf(screen.bringAdditionToFront());
        QVERIFY(notice.requiresItemBatchDecision());
        // Takes the notice by value and writes a refusal as "code: message", so that both parts
        // are compared at once; a review that loads gives "loaded".
        auto failureOf = [&](PosRealtimeNotice asked) {
            try {
                await(screen.realtime().loadItemBatchReview(asked));
                return QStringLiteral("loaded");
            } catch (const RealtimeActionFailure &failure) {
                return failure.code() + ": " + failure.message();
            }
        };
        PosRealtimeNotice changed = notice;
        changed.orderId = 0;
        // An order id of 0 and an empty batch number are refused with the same words, since either
        // one leaves the addition without a full reference.
        QCOMPARE(failureOf(changed), "BAD_REQUEST: The addition reference is incomplete");
        changed = notice;
        changed.batchNo.clear();
        QCOMPARE(failureOf(changed), "BAD_REQUEST: The addition reference is incomplete");
        changed = notice;
        changed.batchNo = QStringLiteral("B9");
        QCOMPARE(failureOf(changed), "ORDER_BATCH_NOT_FOUND: This addition is no longer available");
        changed = notice;
        changed.orderId = 777;
        // The code and the message are the service's own, passed on unchanged.
        QCOMPARE(failureOf(changed), "ORDER_NOT_FOUND: No such order.");
        // The unchanged notice still loads, so the refusals above came from the changed fields.
        // The next check shows that none of them cost the real addition its notice.
        QCOMPARE(failureOf(notice), "loaded");
        QVERIFY(screen.pending(DemoBackoffice::pendingAdditionBatchNo));

        // Signing out comes last because the other reads need the session. The notice itself is
        // still in order here; what is missing is a signed-in client.
        screen.device.session().signOut();
        QTRY_VERIFY(screen.device.state().phase != PosSessionPhase::authenticated);
        QCOMPARE(failureOf(notice), "POS_SESSION_REQUIRED: POS client is not ready");
    }

    // Opened from the card: the addition's lines by position (sub-items under their set without
    // prices, the orphan on its own, the guest's request), the facts and totals. Accepting sends
    // the decision once, closes the review with its message, resolves the notice, reads the tables
    // again, and the kitchen ticket of only the addition's items goes to the terminal once.
    void additionReviewedAndAccepted()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const qint64 id = screen.openAdditionReview();
        QVERIFY(id != 0);
        const PosRealtimeNotice notice = screen.noticeOf(id);
        // The dialog reports its content before the line cards have all been built, so their
        // number is waited for before the texts are compared.
        QTRY_COMPARE(screen.reviewLines().size(), 3);
        auto money = [](qint64 minor) { return formatMoneyMinor(minor, QStringLiteral("EUR")); };
        // The three lines come to 840 + 1340 + 50 = 2230, the sum expected below when the notice
        // has no total of its own. The sub-items appear with their group and without a price.
        QCOMPARE(screen.reviewLines(),
                 QStringList({"Pork dumplings (6) × 1 " + money(840)
                                  + " !Special request: No coriander, please",
                              "Noodle lunch set × 1 " + money(1340)
                                  + " {Spicy, large} [Starter · Spring rolls × 1; "
                                    "Drink · Lemon iced tea × 1]",
                              "Extra chili oil × 1 " + money(50)}));
        const QVariantMap view = screen.review()->reviewView();
        QStringList chips;
        for (const QVariant &chip : view.value("chips").toList())
            chips.append(chip.toMap().value("text").toString());
        // Only the last two chips are compared, the ones for the addition itself; those before
        // them say where the order belongs.
        QCOMPARE(chips.mid(chips.size() - 2), QStringList({"Addition 2", "3 items"}));
        QCOMPARE(view.value("additionTotal").toString(),
                 money(notice.batchTotalMinor ? notice.batchTotalMinor : 2230));
        const QJsonObject order = screen.backoffice().order(DemoBackoffice::orderWithAdditionId);
        QCOMPARE(view.value("orderTotal").toString(), money(order.value("total_minor").toInteger()));

        const qint64 tick = screen.realtime().state().refreshTick;
        const auto tableReads = [&] {
            return screen.device.cloud.requests("GET", "/v2/pos/restaurants/*/tables").size();
        };
        const qsizetype readsBefore = tableReads();
        // Starts recording before the click, so that the message is caught even if another one
        // replaces it at once.
        screen.messages();
        QVERIFY(screen.app->click("item-batch-review-accept"));
        QTRY_VERIFY(screen.reviewClosed());
        QTRY_VERIFY(screen.messages().contains(
            QStringLiteral("Addition accepted. Only new items entered production.")));
        QVERIFY(!screen.pending(DemoBackoffice::pendingAdditionBatchNo));
        QVERIFY(screen.realtime().state().refreshTick > tick);
        QTRY_VERIFY(tableReads() > readsBefore);
        QVERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        // The wildcards cover both decisions on any addition, so a count of 1 also shows that
        // nothing else was sent beside the accept.
        const auto sent = screen.device.cloud.requests("POST", "/v2/pos/orders/*/item-batches/*/*");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, QStringLiteral("/v2/pos/orders/9011/item-batches/B2/accept"));
        QVERIFY(sent.first().header("Idempotency-Key").startsWith("pos-order-item-batch-accept-B2"));
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), QJsonObject());

        // The service queued the addition's kitchen ticket, and the terminal took it.
        QList<DemoRestaurant::PrintJob> tickets;
        // The order's number A11 picks out its kitchen tickets. One job whose lines are just the
        // addition's items shows that dishes ordered earlier do not go to the kitchen again.
        for (const DemoRestaurant::PrintJob &job : screen.restaurant->printJobs()) {
            if (job.jobType == QLatin1String("kitchen_ticket")
                && job.payload.value("display_number_text").toString() == QLatin1String("A11"))
                tickets.append(job);
        }
        QCOMPARE(tickets.size(), 1);
        QCOMPARE(tickets.first().payload.value("lines").toArray(),
                 QJsonArray({"1x Pork dumplings (6)", "  ! No coriander, please",
                             "1x Noodle lunch set", "  + Spring rolls", "  + Lemon iced tea",
                             "1x Extra chili oil"}));
        // The jobs are read again on each try, since the ticket kept above is a copy that would
        // not show a later claim. The -1 stands for a job that is no longer there.
        auto taken = [&] {
            for (const DemoRestaurant::PrintJob &job : screen.restaurant->printJobs()) {
                if (job.id == tickets.first().id)
                    return job.claims;
            }
            return -1;
        };
        QTRY_COMPARE(taken(), 1);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A cancelled reason keyboard or a reason of spaces sends nothing and says nothing; a typed
    // reason goes trimmed, with the reject sound and the message.
    void additionRejectedWithAReason()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        QVERIFY(screen.openAdditionReview() != 0);
        const QString rejects = QStringLiteral("/v2/pos/orders/*/item-batches/*/reject");
        const QString rejected = QStringLiteral("Addition rejected. The original order is unchanged.");
        screen.messages();

        // Counted before the first question, so that settled() below can tell when both unfinished
        // rejections have ended.
        const int running = posSpawnedTasksInFlight();
        QVERIFY(screen.app->click("item-batch-review-reject"));
        QTRY_VERIFY(screen.keyboard());
        QCOMPARE(screen.keyboard()->title(), QStringLiteral("Reason for rejecting this addition"));
        screen.keyboard()->dismiss();
        // The old keyboard has to be gone before the next click, or the wait for the new one could
        // be answered by the one that is closing.
        QTRY_VERIFY(!screen.app->object("pos-virtual-keyboard-text"));
        QVERIFY(screen.app->click("item-batch-review-reject"));
        QTRY_VERIFY(screen.keyboard());
        // Three spaces are confirmed like any typed reason, yet count as no reason at all, so this
        // ends like the dismissed keyboard.
        screen.keyboard()->handleKey(0, 0, QStringLiteral("   "));
        screen.keyboard()->complete();
        QTRY_VERIFY(!screen.app->object("pos-virtual-keyboard-text"));
        QVERIFY(settled(running));
        QCOMPARE(screen.posts(rejects), 0);
        // The review stays open and usable, so staff can still decide after changing their mind.
        QVERIFY(screen.review() && !screen.review()->busy());
        QCOMPARE(screen.shownText("item-batch-review-message-text"), QString());
        QVERIFY(!screen.messages().contains(rejected));

        // The provider gives the platform as its base type, and the cast reaches the record of
        // calls. It works because NoticeScreen put the recording platform in place.
        auto *platform = dynamic_cast<RecordingRealtimePlatform *>(
            &screen.device.scope->read(posRealtimePlatformProvider));
        QVERIFY(platform);
        QVERIFY(screen.app->click("item-batch-review-reject"));
        QTRY_VERIFY(screen.keyboard());
        screen.keyboard()->handleKey(0, 0, QStringLiteral("  Kitchen closed "));
        screen.keyboard()->complete();
        QTRY_VERIFY(screen.reviewClosed());
        QTRY_VERIFY(screen.messages().contains(rejected));
        const auto sent = screen.device.cloud.requests("POST", rejects);
        QCOMPARE(sent.size(), 1);
        // The spaces around the reason are removed before it is sent: "  Kitchen closed " arrives
        // as "Kitchen closed".
        QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
                 QJsonObject({{"reason", "Kitchen closed"}}));
        QVERIFY(sent.first().header("Idempotency-Key").startsWith("pos-order-item-batch-reject-B2"));
        QVERIFY(!screen.pending(DemoBackoffice::pendingAdditionBatchNo));
        QTRY_VERIFY(platform->calls.contains(QStringLiteral("play realtime/alert_reject.mp3")));
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A refused decision leaves the review open with the reason and the decisions on; once the
    // addition is decided elsewhere they go off and the review says so.
    void additionRefusedThenDecidedElsewhere()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        QVERIFY(screen.openAdditionReview() != 0);
        QCOMPARE(screen.shownText("item-batch-review-message-text"), QString());

        // The service refuses for a reason that may pass, a locked order, so the addition is still
        // undecided afterwards.
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/item-batches/*/accept"),
                               FakeReply::error(409, QStringLiteral("ORDER_LOCKED"),
                                                QStringLiteral("The order is being settled")));
        QVERIFY(screen.app->click("item-batch-review-accept"));
        QTRY_COMPARE(screen.shownText("item-batch-review-message-text"),
                     posApiErrorText("en", "ORDER_LOCKED", "The order is being settled"));
        QVERIFY(screen.review() && !screen.review()->busy());
        // Both decisions are on again because the refusal settled nothing; the notice is still
        // pending and the order is free for another action.
        QVERIFY(screen.enabled("item-batch-review-accept") && screen.enabled("item-batch-review-reject"));
        QVERIFY(screen.pending(DemoBackoffice::pendingAdditionBatchNo));
        QVERIFY(screen.realtime().state().processingOrderIds.isEmpty());

        // Marks the addition as decided without sending anything from this terminal, as news from
        // another one would. It gives true when there was a notice to resolve.
        QVERIFY(screen.realtime().markItemBatchNoticeResolved(
            QLatin1String(DemoBackoffice::pendingAdditionBatchNo)));
        QTRY_COMPARE(screen.shownText("item-batch-review-message-text"),
                     QStringLiteral("This addition was processed on another terminal. Close "
                                    "this window."));
        QVERIFY(!screen.enabled("item-batch-review-accept"));
        QVERIFY(!screen.enabled("item-batch-review-reject"));
        // Later stays on, so there is a way out of a review that can no longer be decided.
        QVERIFY(screen.enabled("item-batch-review-later"));
        QVERIFY(screen.app->click("item-batch-review-later"));
        QTRY_VERIFY(screen.reviewClosed());
        // The single accept is the one that was refused at the start; nothing was sent after the
        // addition had been decided elsewhere.
        QCOMPARE(screen.posts(QStringLiteral("/v2/pos/orders/*/item-batches/*/accept")), 1);
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // A decision the service answers with 401 signs the staff member out and takes the review
    // away with the session.
    void anUnauthorizedDecisionEndsTheReview()
    {
        // Signs out: its own application.
        NoticeScreen screen;
        QVERIFY(screen.app->isReady());
        QVERIFY(screen.signIn());
        QVERIFY(screen.openAdditionReview() != 0);
        screen.device.cloud.on("POST", QStringLiteral("/v2/pos/orders/*/item-batches/*/accept"),
                               FakeReply::error(401, QStringLiteral("UNAUTHORIZED"),
                                                QStringLiteral("Session expired")));
        QVERIFY(screen.app->click("item-batch-review-accept"));
        QTRY_COMPARE(screen.device.state().phase, PosSessionPhase::locked);
        // The dialog belongs to the session, so it must not stay open over the locked screen.
        QTRY_VERIFY(screen.reviewClosed());
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // An addition another terminal already decided: the failure view says so and its notice
    // leaves the shelf and the panel. A failed read is tried again with Reload.
    void additionFailureViewAndReload()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const qint64 id = screen.bringAdditionToFront();
        QTRY_VERIFY(screen.card(shelf, id));
        // A copy, needed further down: by then the notice has left the lists, and the review is
        // opened without its card.
        const PosRealtimeNotice notice = screen.noticeOf(id);
        screen.openPanel();
        QTRY_VERIFY(screen.card(panel, id));

        QJsonObject *order = screen.backoffice().orderRecord(DemoBackoffice::orderWithAdditionId);
        // Keeps the whole record as it was while the addition waited. It is put back later and
        // also serves as the service's answer to the reload.
        const QJsonObject waiting = *order;
        screen.decideInDemo(DemoBackoffice::pendingAdditionBatchNo);

        // The card does not know yet that the addition is decided; the review finds out when it
        // reads the order.
        QVERIFY(screen.tap(panel, id, "realtime-notice-review-addition"));
        QTRY_VERIFY(screen.review() && screen.review()->view() == QLatin1String("failure"));
        QCOMPARE(screen.shownText("item-batch-review-failure-text"),
                 posApiErrorText("en", "ORDER_BATCH_ALREADY_DECIDED",
                                 "This addition has already been processed"));
        QTRY_VERIFY(!screen.card(shelf, id) && !screen.card(panel, id));
        QVERIFY(screen.app->click("item-batch-review-failure-later"));
        QTRY_VERIFY(screen.reviewClosed());

        // The service fails once, then answers.
        *order = waiting;
        // The answers are given in turn: the first read fails with 503, and the read started by
        // Reload gets the waiting order.
        screen.device.cloud.onSequence("GET", QStringLiteral("/v2/pos/orders/*"),
                                       {FakeReply::error(503, QStringLiteral("UNAVAILABLE"),
                                                         QStringLiteral("Try again soon")),
                                        FakeReply::json(waiting)});
        // The notice's card is gone, so the dialog is opened directly with the copy. Its task runs
        // until the dialog closes and is therefore not awaited.
        posSpawn(showItemBatchReviewDialog(screen.app->item(QStringLiteral("pos-shell")), notice));
        QTRY_VERIFY(screen.review() && screen.review()->view() == QLatin1String("failure"));
        QCOMPARE(screen.shownText("item-batch-review-failure-text"),
                 posApiErrorText("en", "UNAVAILABLE", "Try again soon"));
        QVERIFY(screen.app->click("item-batch-review-reload"));
        QTRY_COMPARE(screen.review()->view(), QStringLiteral("content"));
        QTRY_COMPARE(screen.reviewLines().size(), 3);
        QVERIFY(screen.app->click("item-batch-review-close"));
        QTRY_VERIFY(screen.reviewClosed());
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // The card's buttons speak the cashier's language, also after it changes.
    void cardButtonsFollowTheLanguage()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const qint64 id = screen.bringAdditionToFront();
        QTRY_VERIFY(screen.card(shelf, id));
        // Empty while the button is not shown, so the waits below keep trying until the card is
        // there with its text.
        auto label = [&](const char *name) {
            QQuickItem *button = screen.button(shelf, id, QString::fromLatin1(name));
            return button ? button->property("text").toString() : QString();
        };
        QTRY_COMPARE(label("realtime-notice-review-addition"), QStringLiteral("Review and process"));
        QCOMPARE(label("realtime-notice-later"), QStringLiteral("Later"));
        // The card is already on the shelf when the language changes, so its texts have to follow
        // without a new notice. resetShared() sets English again for the next case.
        await(screen.device.scope->read(cashierControllerProvider).setLanguage(QStringLiteral("zh-CN")));
        QTRY_COMPARE(label("realtime-notice-review-addition"), QStringLiteral("查看并处理"));
        QCOMPARE(label("realtime-notice-later"), QStringLiteral("稍后处理"));
    }

    // Each language's own name in the menu lays out in a face of the theme that writes it. Qt notes
    // every earlier face of the list it asked in vain ("OpenType support missing") the first time
    // a script needs one, and again once its font cache has let the answer go: that is when,
    // whether a screen case records it is a matter of timing, so such notes are not counted.
    void languageNamesLayOutWithoutCountedNotes()
    {
        WarningRecorder recorder;
        QFont font;
        // The theme's faces in their own order: Qt goes through this list and takes the first face
        // that can write the script.
        font.setFamilies(posFontFamilies());
        QString devanagariFace;
        for (const POSLanguageOption &option : posLanguageOptions()) {
            // Laying out a single line is enough to make Qt choose a face for the text; nothing
            // has to be drawn.
            QTextLayout layout(option.name, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            if (option.code == QLatin1String("hi")) {
                const QList<QGlyphRun> runs = layout.glyphRuns();
                QVERIFY(!runs.isEmpty());
                // The first run of glyphs names the face that was really used, which may differ
                // from the first family asked for.
                devanagariFace = runs.first().rawFont().familyName();
            }
        }
        // This also fails when the language list has no "hi" entry, since the name then stays
        // empty.
        QCOMPARE(devanagariFace, QStringLiteral("Noto Sans Devanagari"));
        QVERIFY2(WarningRecorder::warnings().isEmpty(),
                 qPrintable(WarningRecorder::warnings().join('\n')));
    }

    void cardButtonsReadWhole_data()
    {
        // The languages differ in word length, script and direction, which are what can push a
        // label out of a narrow button.
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << "en";
        QTest::newRow("Spanish") << "es";
        QTest::newRow("right to left") << "ar";
        QTest::newRow("Chinese") << "zh-CN";
        QTest::newRow("German") << "de";
        QTest::newRow("Greek") << "el";
    }

    // A card's buttons say what they do: in the shelf's narrow width every label shows whole,
    // on more lines where one does not hold it, and each kind's buttons keep inside the card.
    void cardButtonsReadWhole()
    {
        QFETCH(QString, lang);
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        // One notice for each button row that asks for a decision: payment, acceptance, addition,
        // transfer and waiter call.
        QList<PosRealtimeNotice> kinds{orderNotice("auto_paid", "partial"), orderNotice(),
                                       additionNotice("Table 4", "A11"),
                                       transferNotice(1560, "QV-5103", "Terrace 1"),
                                       typed("waiter_call.created")};
        kinds[3].orderLabel = QStringLiteral("A24");
        kinds[4].waiterCallId = 77;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            kinds[i].eventId = 870001 + i;
            kinds[i].title = QStringLiteral("Notice %1").arg(i + 1);
            // Adding the position keeps the cards from sharing an order: the payment notice stays
            // at 9009, the acceptance one becomes 9010, and the addition goes from 9011 to 9013. A
            // notice without an order keeps 0.
            kinds[i].orderId = kinds[i].orderId > 0 ? kinds[i].orderId + i : 0;
        }
        screen.realtime().replaceNoticeState(kinds);
        await(screen.device.scope->read(cashierControllerProvider).setLanguage(lang));
        QQuickItem *list = QuickWindowDriver::item(screen.app->item(shelf),
                                                   shelf + QStringLiteral("-list"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), int(kinds.size()));

        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const PosRealtimeNotice &notice = kinds.at(i);
            // The shelf scrolls: each card in turn brought into view.
            QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(i)),
                                              Q_ARG(int, 2 /* ListView.Contain */)));
            // A list view makes cards only around the part it shows, so a card can be found once
            // its place has been scrolled to.
            QTRY_VERIFY(screen.card(shelf, notice.eventId));
            QVERIFY(settled());
            // Fetched again after the layout has settled, since the view may have replaced the
            // card since it was first seen.
            QQuickItem *card = screen.card(shelf, notice.eventId);
            QVERIFY(card);
            const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(),
                                                                card->height()));
            int buttons = 0;
            const QList<QQuickItem *> all = card->findChildren<QQuickItem *>();
            // The button and text classes are private to Qt Quick, so they are recognised by class
            // name. Buttons of the card's other rows exist but are hidden, and are passed over.
            for (QQuickItem *button : all) {
                if (!button->inherits("QQuickAbstractButton") || !button->isVisible())
                    continue;
                ++buttons;
                const QString label = button->property("text").toString();
                const QRectF place = button->mapRectToScene(QRectF(0, 0, button->width(),
                                                                   button->height()));
                // Both rectangles are in scene coordinates, so they compare directly however deep
                // the button sits in the card.
                QVERIFY2(cardRect.contains(place), qPrintable(label));
                for (QQuickItem *text : button->findChildren<QQuickItem *>()) {
                    if (text->inherits("QQuickText") && text->isVisible())
                        QVERIFY2(!text->property("truncated").toBool(), qPrintable(label));
                }
            }
            // Without this a card that shows no buttons would pass, since the checks in the loop
            // would not run.
            QVERIFY2(buttons > 0, qPrintable(notice.title));
        }
        QVERIFY2(AuthAppHarness::warnings().isEmpty(),
                 qPrintable(AuthAppHarness::warnings().join('\n')));
    }

    // What the controller refuses before sending: a batch number that is not a plain id, a blank
    // reason, a second action on an order that has one running (whose card buttons are off).
    void additionDecisionsSendNothingWhenRefused()
    {
        QVERIFY(signedIn());
        NoticeScreen &screen = *m_screen;
        const qint64 id = screen.bringAdditionToFront();
        const PosRealtimeNotice notice = screen.noticeOf(id);
        QTRY_VERIFY(screen.card(shelf, id));
        const QString decisions = QStringLiteral("/v2/pos/orders/*/item-batches/*/*");
        // A task can be awaited once, so it is taken by value and moved. The three outcomes stay
        // apart: a decision that went out, one quietly not sent, and a refusal with its code and
        // message.
        auto failureOf = [&](QCoro::Task<bool> deciding) {
            try {
                return await(std::move(deciding)) ? QStringLiteral("sent") : QStringLiteral("not sent");
            } catch (const RealtimeActionFailure &failure) {
                return failure.code() + ": " + failure.message();
            }
        };
        PosRealtimeNotice odd = notice;
        // The batch number becomes part of the request's path, and this one would change which
        // path is meant. Both decisions must refuse it as an id before anything is sent.
        odd.batchNo = QStringLiteral("B2/../accept");
        QVERIFY(failureOf(screen.realtime().acceptItemBatchNotice(odd)).startsWith("INVALID_ID: "));
        QVERIFY(failureOf(screen.realtime().rejectItemBatchNotice(odd, "Sold out")).startsWith("INVALID_ID: "));
        // A space and a tab count as no reason, so the controller holds to the same rule as the
        // dialog when it is called directly.
        QCOMPARE(failureOf(screen.realtime().rejectItemBatchNotice(notice, " \t ")),
                 "BAD_REQUEST: A rejection reason is required");
        // Marks the order as if another action were running. A second action is then not an error:
        // it gives false and sends nothing.
        QVERIFY(screen.realtime().beginOrderAction(notice.orderId));
        QCOMPARE(failureOf(screen.realtime().acceptItemBatchNotice(notice)), "not sent");
        // The decision that was turned away must leave the mark in place, since it belongs to the
        // action that set it.
        QVERIFY(screen.realtime().state().isOrderProcessing(notice.orderId));
        QTRY_VERIFY(!screen.button(shelf, id, "realtime-notice-review-addition")->isEnabled());
        QVERIFY(!screen.tap(shelf, id, "realtime-notice-later"));
        // Every successful beginOrderAction() needs this call; while the mark stands, the buttons
        // of the order's cards stay off.
        screen.realtime().endOrderAction(notice.orderId);
        QVERIFY(screen.realtime().state().processingOrderIds.isEmpty());
        QCOMPARE(screen.device.cloud.requests("POST", decisions).size(), 0);
        QVERIFY(screen.pending(DemoBackoffice::pendingAdditionBatchNo));
    }

private:
    // The application signed in at the demo for the cases that stay signed in, made by the first
    // of them; what the demo and the terminal held then, to put back after each case.
    bool signedIn()
    {
        if (m_screen)
            return true;
        // Held in a local pointer until everything has worked, so that m_screen does not point to
        // an application that is only half signed in.
        auto screen = std::make_unique<NoticeScreen>();
        if (!screen->app->isReady() || !screen->signIn() || !screen->settleNotices()) {
            qWarning("The demo's cashier could not sign in");
            return false;
        }
        if (!AuthAppHarness::warnings().isEmpty())
            return false;
        // The starting state is taken after the demo's first notices have settled. Taken earlier,
        // the list put back after each case would lack some of them.
        m_routes = screen->device.cloud.routes();
        m_backoffice = screen->backoffice().state();
        m_notices = screen->realtime().state().notices;
        m_screen = std::move(screen);
        return true;
    }

    bool resetShared()
    {
        NoticeScreen &screen = *m_screen;
        // A case that lost the session cannot be put back by restoring data, so the caller drops
        // the application.
        if (screen.device.state().phase != PosSessionPhase::authenticated)
            return false;
        // Closing a popup may delete it, so the pointers kept for the check below turn null by
        // themselves.
        QList<QPointer<QObject>> open;
        for (QObject *popup : screen.app->window()->findChildren<QObject *>()) {
            if (popup->inherits("QQuickPopup") && popup->property("opened").toBool()) {
                open.append(popup);
                QMetaObject::invokeMethod(popup, "close");
            }
        }
        // The sidebar is switched by a toggle, so it is touched only when the panel is showing;
        // otherwise this would open it.
        if (screen.app->shows(panel))
            screen.device.scope->read(messageSidebarProvider).toggle();
        // A message still shown would answer the next case's wait for its own.
        hidePosSnackBar(screen.app->item(QStringLiteral("pos-shell")));
        const auto closed = [&] {
            return !screen.app->shows(panel) && screen.message().isEmpty()
                && screen.realtime().state().processingOrderIds.isEmpty()
                && std::all_of(open.cbegin(), open.cend(), [](const QPointer<QObject> &popup) {
                       return !popup || !popup->property("visible").toBool();
                   });
        };
        // What the case's decisions set going, the service's events about them included, ends
        // before anything is put back; an action left waiting for an answer (a case that failed
        // while holding one) leaves the application to that case.
        if (!QTest::qWaitFor(closed, patientTimeoutMs) || !screen.settleNotices())
            return false;
        // Put back once the events have settled, so that none still on its way can change the
        // restored records or notices.
        screen.backoffice().restore(m_backoffice);
        screen.device.cloud.restoreRoutes(m_routes);
        // The cases count requests exactly, often expecting 1 or 0, so each starts from an empty
        // record.
        screen.device.cloud.clearRequests();
        screen.realtime().replaceNoticeState(m_notices);
        await(
            screen.device.scope->read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        // The next case that calls messages() gets a new recorder without the texts of this one.
        screen.recorder.reset();
        if (!settled())
            return false;
        // Cleared last, after the restored state has settled, so that warnings from putting things
        // back are not counted against the next case.
        WarningRecorder::clear();
        return true;
    }

    // Declared before the application, so it is destroyed after it and the settings directory is
    // there for as long as the application runs.
    QTemporaryDir m_settingsDir;
    // Null until a case first signs in, and again after a reset that did not succeed.
    std::unique_ptr<NoticeScreen> m_screen;
    // The fake cloud's routes, the demo's records and the notice list as they stood after the
    // sign-in. resetShared() restores all three; they are taken anew whenever signedIn() builds
    // another application.
    QList<FakeCloud::Route> m_routes;
    QJsonObject m_backoffice;
    QList<PosRealtimeNotice> m_notices;
};

// Supplies main() with the application object and the run over the slots. The class with Q_OBJECT
// is defined in this source file, so the generated moc file has to be included after it.
QTEST_MAIN(TestShellNotices)
#include "tst_shell_notices.moc"
