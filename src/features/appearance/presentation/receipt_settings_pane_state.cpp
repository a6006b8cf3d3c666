/*
 * Holds the state behind the receipt settings and runs its loading and storing. The visible values
 * sit in one record that is copied, altered and put back through setFields, which signals real
 * changes; the footer text lives apart in its own controller. Loading, saving and the route fix
 * are coroutines that may resume after the pane is gone, so each keeps a QPointer to it and tests
 * that before touching members again. The request methods check whether an action is allowed and
 * then start it.
 */
#include "features/appearance/presentation/receipt_settings_pane_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/data/pos_receipt_settings_service.h"
#include "features/appearance/presentation/settings_texts.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QPointer>

namespace quorvale {

namespace {

// Rethrowing is the way to get at the type inside an exception_ptr, so the pointer must not be
// null; the callers pass the exception they are just handling. The specific failure is caught
// first to use its own message. An unknown type yields an empty string, which sayIfShown leaves
// unsaid.
QString errorText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const POSReceiptSettingsFailure &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {};
}

} // namespace

// The scope is kept by reference and must outlive this object. isShown is called without a test
// and must hold a function, while langCode and say may be empty.
ReceiptSettingsPaneState::ReceiptSettingsPaneState(Scope &scope, std::function<bool()> isShown,
                                                   std::function<QString()> langCode, Say say,
                                                   QObject *parent)
    : QObject(parent), m_scope(scope), m_isShown(std::move(isShown)),
      m_langCode(std::move(langCode)), m_say(std::move(say))
{
}

void ReceiptSettingsPaneState::setFields(ReceiptSettingsPaneFields fields)
{
    // All properties share one signal, so this comparison keeps a switch that writes back its
    // present value from refreshing every binding.
    if (fields == m_fields)
        return;
    m_fields = std::move(fields);
    emit changed();
}

void ReceiptSettingsPaneState::setFooterEnabled(bool enabled)
{
    if (!m_fields.canUpdate)
        return;
    ReceiptSettingsPaneFields next = m_fields;
    next.footerEnabled = enabled;
    setFields(next);
}

// There is no permission check here because the switch belongs to this terminal: save stores it
// for view-only staff too.
void ReceiptSettingsPaneState::setReprintEnabled(bool enabled)
{
    ReceiptSettingsPaneFields next = m_fields;
    next.reprintEnabled = enabled;
    setFields(next);
}

QString ReceiptSettingsPaneState::noteName() const
{
    return m_fields.canUpdate ? QStringLiteral("receipts.manage")
                              : QStringLiteral("receipts.viewOnly");
}

// The language is asked for on each call, so a message made after a language change uses the new
// one.
QString ReceiptSettingsPaneState::text(const char *name) const
{
    return SettingsTexts::t(QString::fromLatin1(name), m_langCode ? m_langCode() : QString());
}

void ReceiptSettingsPaneState::sayIfShown(const QString &message)
{
    if (m_isShown() && m_say && !message.isEmpty())
        m_say(message);
}

// The flags go into the caller's record and show only after setFields, whereas the footer text
// reaches its field at once. canUpdate is not copied here; load does that itself.
void ReceiptSettingsPaneState::takeAnswer(ReceiptSettingsPaneFields &into,
                                          const POSReceiptSettings &answer)
{
    into.footerEnabled = answer.footerEnabled;
    into.customerReceiptRouteReady = answer.customerReceiptRouteReady;
    into.guestCheckRouteReady = answer.guestCheckRouteReady;
    into.productionRouteReady = answer.productionRouteReady;
    into.refundReceiptRouteReady = answer.refundReceiptRouteReady;
    m_footer.setText(answer.footerText);
}

QCoro::Task<> ReceiptSettingsPaneState::load()
{
    QPointer<ReceiptSettingsPaneState> self(this);
    // Each load takes the next number and gives up when a newer one exists. If a first load holds
    // 1 and a retry takes 2, the first finds 1 != 2 on resuming and leaves the fields to the
    // second.
    const quint64 sequence = ++m_loadSequence;
    POSPreferencesStore &preferences = m_scope.read(posPreferencesStoreProvider);
    const std::shared_ptr<POSReceiptSettingsService> service =
        m_scope.read(posReceiptSettingsServiceProvider);

    bool reprint = true;
    std::optional<POSReceiptSettings> answer;
    QString failure;
    try {
        auto reading = preferences.getBool(QString::fromLatin1(
            POSReceiptSettingsService::reprintEnabledKey));
        // A terminal that has never stored this switch counts as on.
        reprint = (co_await std::move(reading)).value_or(true);
        if (!self || sequence != m_loadSequence)
            co_return;
        // Not being signed in is set as a text instead of thrown; the answer stays empty and the
        // reprint value just read is still shown.
        if (!service || !service->isSignedIn()) {
            failure = text("receipts.notSignedIn");
        } else {
            auto loading = service->load();
            answer = co_await std::move(loading);
        }
    } catch (...) {
        // Every failure ends the load with its text, never with a progress indicator forever.
        failure = errorText(std::current_exception());
    }
    if (!self || sequence != m_loadSequence || !m_isShown())
        co_return;
    // The copy is taken after the waiting, so it starts from the current record. Without an answer
    // the permission and route flags keep their earlier values, and a non-empty error makes
    // canSave false.
    ReceiptSettingsPaneFields next = m_fields;
    next.reprintEnabled = reprint;
    next.loading = false;
    if (answer) {
        next.canUpdate = answer->canUpdate;
        takeAnswer(next, *answer);
        next.error.clear();
    } else {
        next.error = failure;
    }
    setFields(next);
}

void ReceiptSettingsPaneState::retry()
{
    ReceiptSettingsPaneFields next = m_fields;
    next.loading = true;
    next.error.clear();
    setFields(next);
    posSpawn(load());
}

QCoro::Task<> ReceiptSettingsPaneState::save()
{
    QPointer<ReceiptSettingsPaneState> self(this);
    ReceiptSettingsPaneFields starting = m_fields;
    starting.saving = true;
    setFields(starting);

    // The values are taken before the first wait, so changes made during the save do not alter
    // what is written. The local write below needs only these locals, so it goes ahead even if the
    // pane is destroyed meanwhile.
    const bool restaurantWide = m_fields.canUpdate;
    const bool reprint = m_fields.reprintEnabled;
    const bool footerEnabled = m_fields.footerEnabled;
    const QString footerText = m_footer.text();
    POSPreferencesStore &preferences = m_scope.read(posPreferencesStoreProvider);
    const std::shared_ptr<POSReceiptSettingsService> service =
        m_scope.read(posReceiptSettingsServiceProvider);
    QString message;
    try {
        // View-only staff skip the service. When the service call throws, control leaves the try
        // block and the local switch stays unwritten.
        if (restaurantWide) {
            if (!service)
                throw POSReceiptSettingsFailure(
                    QStringLiteral("This terminal is not signed into a restaurant."));
            auto saving = service->save(footerEnabled, footerText);
            const POSReceiptSettings answer = co_await std::move(saving);
            if (self) {
                ReceiptSettingsPaneFields next = m_fields;
                takeAnswer(next, answer);
                setFields(next);
            }
        }
        // The local switch is written only once the restaurant's settings are stored.
        auto writing = preferences.setBool(
            QString::fromLatin1(POSReceiptSettingsService::reprintEnabledKey), reprint);
        co_await std::move(writing);
        if (self)
            message = text(restaurantWide ? "receipts.savedRestaurant" : "receipts.savedReprint");
    } catch (...) {
        message = errorText(std::current_exception());
    }
    if (!self || !m_isShown())
        co_return;
    sayIfShown(message);
    // A fresh copy is needed: the record from the start would undo the flags taken from the
    // service's answer.
    ReceiptSettingsPaneFields done = m_fields;
    done.saving = false;
    setFields(done);
}

QCoro::Task<> ReceiptSettingsPaneState::enableRefundReceiptRoute()
{
    QPointer<ReceiptSettingsPaneState> self(this);
    ReceiptSettingsPaneFields starting = m_fields;
    starting.saving = true;
    setFields(starting);

    const std::shared_ptr<POSReceiptSettingsService> service =
        m_scope.read(posReceiptSettingsServiceProvider);
    // Stays empty on any failure, which is how the end of the method knows to leave the route
    // flags alone.
    std::optional<POSReceiptSettings> answer;
    QString message;
    try {
        if (!service)
            throw POSReceiptSettingsFailure(
                QStringLiteral("This terminal is not signed into a restaurant."));
        // The footer on screen goes with the request, edited or not.
        auto saving = service->save(m_fields.footerEnabled, m_footer.text(), true);
        answer = co_await std::move(saving);
    } catch (const POSReceiptSettingsFailure &error) {
        message = error.message();
    } catch (...) {
        // Other failures of this action are not shown; the flags stay as they were.
    }
    if (!self || !m_isShown())
        co_return;
    ReceiptSettingsPaneFields done = m_fields;
    done.saving = false;
    // Takes over three route flags and not the whole answer as takeAnswer would, so the footer
    // switch and text on screen stay as the user has them.
    if (answer) {
        done.refundReceiptRouteReady = answer->refundReceiptRouteReady;
        done.customerReceiptRouteReady = answer->customerReceiptRouteReady;
        done.guestCheckRouteReady = answer->guestCheckRouteReady;
        message = text("receipts.routeFixed");
    }
    setFields(done);
    sayIfShown(message);
}

// canSave is false during a save and while a load error stands. save raises the saving flag before
// its first wait, so a second press ends here.
void ReceiptSettingsPaneState::requestSave()
{
    if (!canSave())
        return;
    posSpawn(save());
}

void ReceiptSettingsPaneState::requestRefundReceiptRoute()
{
    // Both actions share the saving flag, so the route fix cannot start during a save, nor a save
    // during the fix.
    if (m_fields.saving || !showsRouteFix())
        return;
    posSpawn(enableRefundReceiptRoute());
}

} // namespace quorvale
