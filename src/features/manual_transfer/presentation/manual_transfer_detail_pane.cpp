/*
 * Holds the inputs of the detail pane and derives from them, on each read, the texts, rows and
 * proof thumbnails that QML shows. setInputs() is the one place where those inputs change, and it
 * tells QML which groups of properties to read again. Confirm and reject start coroutines that
 * work on copies and report through decided() if the pane still exists. Thumbnails come from the
 * shared shelf, which must outlive the pane because it is held by reference.
 */
#include "features/manual_transfer/presentation/manual_transfer_detail_pane.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/manual_transfer/presentation/manual_transfer_decisions.h"
#include "features/manual_transfer/presentation/manual_transfer_proof_images.h"
#include "features/manual_transfer/presentation/manual_transfer_texts.h"
#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

ManualTransferDetailPane::ManualTransferDetailPane(ManualTransferProofShelf &shelf, QObject *parent)
    : QObject(parent)
    , m_shelf(shelf)
{
}

void ManualTransferDetailPane::setInputs(std::optional<ManualTransferRequest> request, bool busy,
    bool decisions, bool back, QString langCode, PosDateTimePreferences preferences)
{
    // Both comparisons must come before the assignments below, which move the new values over the
    // old ones.
    const bool content
        = request != m_request || langCode != m_langCode || preferences != m_preferences;
    const bool flags = busy != m_busy || decisions != m_decisions || back != m_back;
    m_request = std::move(request);
    m_busy = busy;
    m_decisions = decisions;
    m_back = back;
    m_langCode = std::move(langCode);
    m_preferences = std::move(preferences);
    // Emitted only after all members are stored, so a handler that reads the pane sees one
    // consistent set of inputs.
    if (content)
        emit contentChanged();
    // New content also raises this signal, because showsDecisions depends on the request and the
    // labels on the language, yet both notify through changed. A busy flag that flips alone emits
    // changed only, and the rows and proofs are not rebuilt.
    if (content || flags)
        emit changed();
}

QString ManualTransferDetailPane::t(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QString ManualTransferDetailPane::title() const
{
    return m_request ? m_request->displayLabel() : t("manual_transfer.detail");
}

QString ManualTransferDetailPane::emptyText() const
{
    return t("manual_transfer.select_one");
}

QString ManualTransferDetailPane::warningText() const
{
    return t("manual_transfer.evidence_warning");
}

QString ManualTransferDetailPane::statusIcon() const
{
    // Without a request the look of an empty status is used, so there is an icon to return in
    // either case.
    return manualTransferStatusLook(m_request ? m_request->status : QString()).icon;
}

QColor ManualTransferDetailPane::statusColor() const
{
    return manualTransferStatusLook(m_request ? m_request->status : QString()).color;
}

QVariantList ManualTransferDetailPane::rows() const
{
    QVariantList out;
    if (!m_request)
        return out;
    // The rows are built anew at each read and handed over as maps, whose keys are the names QML
    // reads.
    for (const ManualTransferDetailRow &row :
        manualTransferDetailRows(m_langCode, *m_request, m_preferences))
        out.append(QVariantMap { { QStringLiteral("label"), row.label },
            { QStringLiteral("value"), row.value },
            { QStringLiteral("emphasised"), row.emphasised } });
    return out;
}

QString ManualTransferDetailPane::proofsHeading() const
{
    return t("manual_transfer.proofs");
}

QList<QObject *> ManualTransferDetailPane::proofs() const
{
    QList<QObject *> out;
    if (!m_request)
        return out;
    // Thumbnails are asked for by request id and proof id, in the order of the request's proofs.
    for (const ManualTransferProof &proof : m_request->proofs)
        out.append(m_shelf.thumbnail(m_request->id, proof.id));
    return out;
}

QString ManualTransferDetailPane::noProofText() const
{
    return t("manual_transfer.no_proof");
}

bool ManualTransferDetailPane::showsDecisions() const
{
    // The busy flag is left out here: the decisions stay visible while one is running, and
    // confirm() and reject() refuse to start another.
    return m_request && m_request->canResolve() && m_decisions;
}

QString ManualTransferDetailPane::confirmLabel() const
{
    return t("manual_transfer.confirm_received");
}

QString ManualTransferDetailPane::rejectLabel() const
{
    return t("manual_transfer.reject");
}

QString ManualTransferDetailPane::backLabel() const
{
    return t("common.back");
}

void ManualTransferDetailPane::confirm(QQuickItem *context)
{
    // Checked again at the call, since the request or the flags may have changed after the button
    // was drawn. It also guarantees that m_request holds a value further down.
    if (!showsDecisions() || m_busy)
        return;
    QPointer<ManualTransferDetailPane> self(this);
    // The lambda captures nothing and takes its data by value, because a coroutine's parameters
    // live in its own frame while captures would die with the lambda object. The decision thus
    // concerns the request shown at the click, even if setInputs() replaces it while the dialog is
    // open.
    auto flow = [](QPointer<ManualTransferDetailPane> pane, QPointer<QQuickItem> screen,
                    ManualTransferRequest request, QString lang) -> QCoro::Task<> {
        QCoro::Task<bool> decision = confirmManualTransferReceipt(screen, request, lang);
        const bool accepted = co_await std::move(decision);
        // The pane may be gone by now. A cancelled dialog is reported too, as decided(false).
        if (pane)
            emit pane->decided(accepted);
    };
    // An exception ends up here as a log entry, and decided() is then not emitted.
    posSpawn(flow(self, context, *m_request, m_langCode), [](std::exception_ptr) {
        qCWarning(lcPosTransfers, "The transfer confirmation failed unexpectedly");
    });
}

void ManualTransferDetailPane::reject(QQuickItem *context)
{
    if (!showsDecisions() || m_busy)
        return;
    QPointer<ManualTransferDetailPane> self(this);
    // Captures nothing for the same reason as in confirm(): the values must survive in the
    // coroutine's frame.
    auto flow = [](QPointer<ManualTransferDetailPane> pane, QPointer<QQuickItem> screen,
                    ManualTransferRequest request, QString lang) -> QCoro::Task<> {
        QCoro::Task<bool> decision = rejectManualTransferProof(screen, request, lang);
        const bool accepted = co_await std::move(decision);
        if (pane)
            emit pane->decided(accepted);
    };
    posSpawn(flow(self, context, *m_request, m_langCode), [](std::exception_ptr) {
        qCWarning(lcPosTransfers, "The proof rejection failed unexpectedly");
    });
}

void ManualTransferDetailPane::openProof(QQuickItem *context, QObject *thumbnail)
{
    // The cast gives null for a null pointer or an object of another type, and a thumbnail that is
    // not "ready" is ignored as well.
    auto *proof = qobject_cast<ManualTransferProofThumbnail *>(thumbnail);
    if (!proof || proof->status() != QLatin1String("ready"))
        return;
    QImage whole = proof->fullImage();
    // Even a ready thumbnail may have no full image to give; the zoom view is then not opened.
    if (whole.isNull())
        return;
    posSpawn(showManualTransferProofZoom(context, std::move(whole)));
}

} // namespace quorvale
