/*
 * Implements what the checkout previews share: a copied ticket, texts in the current language,
 * money formatting and an ending that leaves a message behind. The state works from its own copy
 * of the ticket, and the opener starts the dialog in the background and logs a failure.
 */
#include "features/cashier/presentation/dialogs/checkout_preview.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "quorvale_core/money_format.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQuickItem>

namespace quorvale {

namespace {

QCoro::Task<> openAndWait(QPointer<QQuickItem> context, QUrl component,
                          std::unique_ptr<PosDialogSession> session)
{
    QCoro::Task<std::optional<QVariant>> opening =
        PosDialogHost::open(context, component, std::move(session));
    co_await std::move(opening);
}

} // namespace

// m_langCode is read from m_state, not from the `state` parameter, which has already been moved
// from; this relies on m_state being declared first.
CheckoutPreviewState::CheckoutPreviewState(CashierState state, QPointer<QQuickItem> context,
                                           std::span<const PosInlineText> texts, QObject *parent)
    : PosDialogSession(parent),
      m_state(std::move(state)),
      m_context(std::move(context)),
      m_texts(texts),
      m_langCode(m_state.langCode)
{
}

void CheckoutPreviewState::setLangCode(const QString &code)
{
    // An empty code is ignored, so the previews keep the last usable language.
    if (code.isEmpty() || code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

QVariantMap CheckoutPreviewState::texts() const
{
    return posInlineTexts(m_texts, m_langCode);
}

QString CheckoutPreviewState::subtitle() const
{
    return m_state.tableName + QStringLiteral(" · ") + cashierTicketLabel(m_state);
}

QString CheckoutPreviewState::text(const char *key) const
{
    return posInlineText(m_texts, key, m_langCode);
}

QString CheckoutPreviewState::money(qint64 minor) const
{
    return formatMoneyMinor(minor, m_state.currency);
}

// Does nothing once the session is no longer open, so a second button press cannot send a second
// message.
void CheckoutPreviewState::finishWith(const QString &message)
{
    if (!isOpen())
        return;
    dismiss();
    // The signal is emitted even when the opener's item is gone; the snack bar needs that item and
    // is skipped without it.
    emit finished(message);
    if (m_context)
        showPosSnackBar(m_context, message, QStringLiteral("checkout-preview-message"));
}

void openCheckoutPreview(QPointer<QQuickItem> context, const QString &path,
                         std::unique_ptr<PosDialogSession> session)
{
    QCoro::Task<> opening =
        openAndWait(context, PosDialogHost::dialogUrl(path), std::move(session));
    posSpawn(std::move(opening), [](std::exception_ptr) {
        qCWarning(lcPosCheckout, "A checkout preview could not be shown");
    });
}

} // namespace quorvale
