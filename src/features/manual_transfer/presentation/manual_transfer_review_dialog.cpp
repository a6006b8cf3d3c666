/*
 * Shows one transfer request in a dialog and closes it once a decision is accepted. The opening
 * function finds the scope, creates the state, starts loading the record and hands the state to
 * the dialog host. Changes in the controller, shift or session run update(), which passes the
 * record to the detail pane and tells QML to read the properties again. The controller comes from
 * the same provider the page uses, so its selection may belong to another request, and
 * shownRequest() filters by id.
 */
#include "features/manual_transfer/presentation/manual_transfer_review_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/manual_transfer/presentation/manual_transfer_page_state.h"
#include "features/manual_transfer/presentation/manual_transfer_texts.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

// The scope is held by reference and must outlive the dialog. Nothing is loaded here; that is left
// to start().
ManualTransferReviewDialogState::ManualTransferReviewDialogState(
    Scope &scope, qint64 requestId, QObject *parent)
    : PosDialogSession(parent)
    , m_scope(scope)
    , m_requestId(requestId)
    , m_controller(&scope.read(manualTransferControllerProvider))
    , m_shift(&scope.read(shiftControllerProvider))
{
    // The loader captures a guarded copy of the controller pointer and not this state, so it stays
    // valid whatever happens to the dialog.
    QPointer<ManualTransferController> controller = m_controller;
    m_shelf = new ManualTransferProofShelf(
        [controller](qint64 request, qint64 proofId) {
            return loadManualTransferProof(controller, request, proofId);
        },
        this);
    m_detail = new ManualTransferDetailPane(*m_shelf, this);
    connect(m_controller, &ManualTransferController::stateChanged, this,
        &ManualTransferReviewDialogState::update);
    connect(m_shift, &ShiftController::stateChanged, this, &ManualTransferReviewDialogState::update);
    connect(&scope.read(posSessionControllerProvider), &PosSessionController::stateChanged, this,
        &ManualTransferReviewDialogState::update);
    // A decision the service accepted ends the review.
    connect(m_detail, &ManualTransferDetailPane::decided, this, [this](bool accepted) {
        // The dialog may already have been closed when the answer arrives, and a session should be
        // finished only while open. A refused decision leaves it open for another try.
        if (accepted && isOpen())
            finish(true);
    });
    // Comes last because update() uses the pane, which must exist by then, and gives it its first
    // inputs.
    update();
}

// No emit of its own is needed, because update() here always ends with changed().
void ManualTransferReviewDialogState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    update();
}

// If the dialog is for request 42 while the controller still holds 17, this gives nothing, so 17
// is neither shown nor offered for a decision.
std::optional<ManualTransferRequest> ManualTransferReviewDialogState::shownRequest() const
{
    if (!m_controller)
        return std::nullopt;
    const std::optional<ManualTransferRequest> &detail = m_controller->state().detail;
    if (!detail || detail->id != m_requestId)
        return std::nullopt;
    return detail;
}

void ManualTransferReviewDialogState::update()
{
    const bool busy = m_controller && m_controller->busy();
    const bool decisions = manualTransferScreenFacts(m_scope).mayResolve;
    // The narrow flag is always false here, as the dialog has no list to go back to.
    m_detail->setInputs(shownRequest(), busy, decisions, false, m_langCode,
        manualTransferTimePreferences(m_scope.read(posSessionStateProvider)));
    emit changed();
}

QString ManualTransferReviewDialogState::title() const
{
    return posAdhocTextForLang(m_langCode, QStringLiteral("Review transfer payment"),
        QStringLiteral("Revisar pago por transferencia"), QStringLiteral("查看并审核转账付款"));
}

QString ManualTransferReviewDialogState::closeLabel() const
{
    return posT(m_langCode, QStringLiteral("common.close"));
}

// Closing is blocked while the controller is busy, so a running decision keeps its dialog. If the
// controller is gone, closing is allowed, or the dialog could not be left.
bool ManualTransferReviewDialogState::canClose() const
{
    return !(m_controller && m_controller->busy());
}

bool ManualTransferReviewDialogState::showsShiftBanner() const
{
    return manualTransferScreenFacts(m_scope).showsShiftBanner;
}

bool ManualTransferReviewDialogState::canOpenShift() const
{
    return manualTransferScreenFacts(m_scope).canOpenShift;
}

QString ManualTransferReviewDialogState::shiftBannerText() const
{
    return manualTransferShiftBannerText(m_langCode);
}

QString ManualTransferReviewDialogState::shiftBannerButton() const
{
    return manualTransferShiftBannerButton(m_langCode);
}

QString ManualTransferReviewDialogState::errorText() const
{
    const QString error = m_controller ? m_controller->error() : QString();
    return error.isEmpty() ? QString() : posApiErrorText(m_langCode, QString(), error);
}

// The order matters. A held record wins over an error, so a failed decision keeps the record in
// view and errorText() reports the problem; the failure view is for an error with no record. With
// neither, the record is taken to be on its way.
QString ManualTransferReviewDialogState::view() const
{
    if (m_detail->hasRequest())
        return QStringLiteral("detail");
    if (m_controller && !m_controller->error().isEmpty())
        return QStringLiteral("failure");
    return QStringLiteral("progress");
}

bool ManualTransferReviewDialogState::retrying() const
{
    return m_controller && m_controller->detailLoading();
}

QString ManualTransferReviewDialogState::retryLabel() const
{
    return posAdhocTextForLang(m_langCode, QStringLiteral("Try again"),
        QStringLiteral("Reintentar"), QStringLiteral("重新加载"));
}

// Runs the first load once, so a repeated call does no harm. Later loads go through retry() or
// openShiftAndReload().
void ManualTransferReviewDialogState::start()
{
    if (m_started)
        return;
    m_started = true;
    posSpawn(loadDetail());
}

// Ignored while a detail load is running, so quick clicks do not start several.
void ManualTransferReviewDialogState::retry()
{
    if (retrying())
        return;
    posSpawn(loadDetail());
}

// Applies the busy rule itself, so it holds for whatever calls it, not just for a disabled button.
void ManualTransferReviewDialogState::close()
{
    if (canClose())
        dismiss();
}

void ManualTransferReviewDialogState::openShift(QQuickItem *context)
{
    if (!canOpenShift())
        return;
    posSpawn(openShiftAndReload(context), [](std::exception_ptr) {
        qCWarning(lcPosTransfers, "The shift could not be opened from the review");
    });
}

QCoro::Task<> ManualTransferReviewDialogState::loadDetail()
{
    if (!m_controller)
        co_return;
    // Worked out on each load, because the right to resolve depends on permissions and the shift,
    // and both can change between two loads.
    const bool review = manualTransferScreenFacts(m_scope).mayResolve;
    QCoro::Task<> selecting = m_controller->select(m_requestId, review);
    co_await std::move(selecting);
}

// Opening a shift can give the right to resolve, so the record is selected again with the new
// answer; the first load may have passed false.
QCoro::Task<> ManualTransferReviewDialogState::openShiftAndReload(QPointer<QQuickItem> context)
{
    QPointer<ManualTransferReviewDialogState> self(this);
    QCoro::Task<> opening = showOpenShiftDialog(context);
    co_await std::move(opening);
    // The shift dialog can be left without opening a shift, and the review can close or be
    // destroyed behind it. The self check has to come first, since the others read members.
    if (!self || !isOpen() || !m_shift || !m_shift->hasShift())
        co_return;
    QCoro::Task<> loading = loadDetail();
    co_await std::move(loading);
}

// Needs an item that belongs to a QML engine with a scope; otherwise it logs a warning and returns
// without a dialog.
QCoro::Task<> showManualTransferReviewDialog(QPointer<QQuickItem> context, qint64 requestId)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosTransfers,
            "The transfer review was asked for without a shown QML item of the terminal");
        co_return;
    }
    auto state = std::make_unique<ManualTransferReviewDialogState>(*scope, requestId);
    // The record is asked for as soon as the dialog exists.
    state->start();
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/manual_transfer/presentation/ManualTransferReviewDialog.qml"));
    // Ownership of the state moves to the host here, so start() has to be called before this line.
    // The dialog's result is dropped: callers learn only that it has closed.
    QCoro::Task<std::optional<QVariant>> shown = PosDialogHost::open(context, url, std::move(state));
    co_await std::move(shown);
}

} // namespace quorvale
