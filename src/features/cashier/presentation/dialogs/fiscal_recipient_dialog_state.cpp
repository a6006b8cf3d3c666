/*
 * Lets staff choose between a named invoice recipient and Final Consumer, within what the fiscal
 * policy allows. The dialog state is prefilled from an earlier recipient, checks the fields on
 * confirm and finishes with a FiscalRecipientSelection wrapped in a QVariant. The opener awaits
 * that value and unwraps it, reading a missing answer as a refusal. The free functions supply the
 * identity types and the wording and highlight of the recipient card.
 */
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"

#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

QStringList fiscalIdentifierTypes(const CheckoutFiscalPolicy &policy)
{
    // The result is never empty, which the index fallbacks in the dialog state rely on.
    if (!policy.supportedIdentifierTypes.isEmpty())
        return policy.supportedIdentifierTypes;
    return {QStringLiteral("ruc"), QStringLiteral("cedula"), QStringLiteral("passport")};
}

QString fiscalIdentifierTypeLabel(const QString &langCode, const QString &code)
{
    if (code == QLatin1String("ruc"))
        return posT(langCode, QStringLiteral("fiscal.identifier_ruc"));
    if (code == QLatin1String("cedula"))
        return posT(langCode, QStringLiteral("fiscal.identifier_cedula"));
    if (code == QLatin1String("passport"))
        return posT(langCode, QStringLiteral("fiscal.identifier_passport"));
    // A policy may offer a code without a translation here; it is shown in capitals, for example
    // \"nit\" as \"NIT\".
    return code.toUpper();
}

QString fiscalRecipientCardLine(const QString &langCode, const CheckoutFiscalPolicy &policy,
                                bool confirmed,
                                const std::optional<CheckoutFiscalRecipient> &recipient)
{
    // A recipient wins over the flag, so its name shows even when `confirmed` is false. Without
    // one, a confirmed choice reads as Final Consumer, and otherwise the policy decides between a
    // demand and a hint.
    if (recipient)
        return recipient->name;
    if (confirmed)
        return posT(langCode, QStringLiteral("fiscal.final_consumer"));
    return posT(langCode, policy.identityRequired ? QStringLiteral("fiscal.identity_required")
                                                  : QStringLiteral("fiscal.invoice_details_optional"));
}

bool fiscalRecipientCardHighlighted(const CheckoutFiscalPolicy &policy,
                                    const std::optional<CheckoutFiscalRecipient> &recipient)
{
    return policy.identityRequired && !recipient;
}

// m_types is built from m_policy, since the `policy` parameter has been moved from by then;
// m_policy must stay declared before m_types.
FiscalRecipientDialogState::FiscalRecipientDialogState(
    std::optional<CheckoutFiscalRecipient> recipient, QString langCode,
    CheckoutFiscalPolicy policy, QObject *parent)
    : PosDialogSession(parent), m_langCode(std::move(langCode)), m_policy(std::move(policy)),
      m_types(fiscalIdentifierTypes(m_policy))
{
    // A policy that requires identity starts in named mode even with no earlier recipient, and
    // setNamedInvoice keeps it there.
    m_namedInvoice = m_policy.identityRequired || recipient.has_value();
    // The earlier type is kept even if the policy no longer offers it. Next come \"ruc\" and then
    // the policy's first type. A policy that lists none starts on \"passport\", which is index 2
    // of the fallback list rather than its first entry.
    if (recipient && !recipient->identifierType.isEmpty())
        m_identifierType = recipient->identifierType;
    else if (m_policy.supportedIdentifierTypes.contains(QLatin1String("ruc")))
        m_identifierType = QStringLiteral("ruc");
    else if (!m_policy.supportedIdentifierTypes.isEmpty())
        m_identifierType = m_policy.supportedIdentifierTypes.first();
    else
        m_identifierType = QStringLiteral("passport");
    if (recipient) {
        m_name.setText(recipient->name);
        m_identifier.setText(recipient->identifier);
        m_email.setText(recipient->email);
        m_address.setText(recipient->address);
    }
    // Editing any field removes the message of a failed confirm.
    for (PosTextController *field : {&m_name, &m_identifier, &m_email, &m_address})
        connect(field, &PosTextController::textChanged, this, &FiscalRecipientDialogState::clearError);
}

void FiscalRecipientDialogState::clearError()
{
    // Without a message there is nothing to update, so ordinary typing does not emit changed.
    if (m_error.isEmpty())
        return;
    m_error.clear();
    emit changed();
}

void FiscalRecipientDialogState::setNamedInvoice(bool named)
{
    // A policy that demands the buyer's identity has no Final Consumer to switch to.
    if (m_policy.identityRequired || named == m_namedInvoice)
        return;
    // The typed fields are left alone, so switching to Final Consumer and back keeps what staff
    // entered.
    m_namedInvoice = named;
    m_error.clear();
    emit changed();
}

QVariantList FiscalRecipientDialogState::identifierTypes() const
{
    QVariantList types;
    for (const QString &code : m_types) {
        types.append(QVariantMap{{QStringLiteral("code"), code},
                                 {QStringLiteral("label"), fiscalIdentifierTypeLabel(m_langCode, code)}});
    }
    return types;
}

int FiscalRecipientDialogState::identifierTypeIndex() const
{
    const qsizetype index = m_types.indexOf(m_identifierType);
    // With \"ruc\" and \"passport\" offered, a kept \"cedula\" is found at -1 and becomes 0: the
    // selector shows \"ruc\" while m_identifierType still holds \"cedula\".
    return index < 0 ? 0 : int(index);
}

QString FiscalRecipientDialogState::helpText() const
{
    return posT(m_langCode, m_policy.identityRequired ? QStringLiteral("fiscal.identity_required_help")
                                                      : QStringLiteral("fiscal.final_consumer_help"));
}

QString FiscalRecipientDialogState::confirmText() const
{
    return posT(m_langCode, m_namedInvoice ? QStringLiteral("fiscal.use_invoice_details")
                                           : QStringLiteral("fiscal.use_final_consumer"));
}

void FiscalRecipientDialogState::chooseIdentifierType(int index)
{
    // An index outside the list, such as -1 from a selector without a selection, chooses the first
    // type.
    const QString chosen = index >= 0 && index < m_types.size() ? m_types.at(index) : m_types.value(0);
    m_identifierType = chosen;
    m_error.clear();
    emit changed();
}

void FiscalRecipientDialogState::confirm()
{
    // Final Consumer is a confirmed answer without a recipient, which differs from a refusal; any
    // text left in the fields is ignored.
    if (!m_namedInvoice) {
        finish(QVariant::fromValue(FiscalRecipientSelection{true, std::nullopt}));
        return;
    }
    // The type the selector shows is the type sent: a kept type this policy does not offer is
    // not what staff see on screen.
    CheckoutFiscalRecipient recipient;
    recipient.name = m_name.text();
    recipient.identifierType = m_types.value(identifierTypeIndex());
    recipient.identifier = m_identifier.text();
    recipient.email = m_email.text();
    recipient.address = m_address.text();
    recipient.language = m_langCode;
    // The session is not finished here, so the dialog stays open with its fields intact and staff
    // can complete them and confirm again.
    if (!recipient.isComplete()) {
        m_error = posT(m_langCode, QStringLiteral("fiscal.complete_required_fields"));
        emit changed();
        return;
    }
    finish(QVariant::fromValue(FiscalRecipientSelection{true, recipient}));
}

void FiscalRecipientDialogState::cancel()
{
    finish(QVariant::fromValue(FiscalRecipientSelection::refused()));
}

FiscalRecipientSelection FiscalRecipientDialogState::selectionOf(const std::optional<QVariant> &result)
{
    // A session closed without a result, or one whose result is of another type, counts as
    // refused, so callers need not handle an empty answer.
    if (!result || !result->canConvert<FiscalRecipientSelection>())
        return FiscalRecipientSelection::refused();
    return result->value<FiscalRecipientSelection>();
}

QCoro::Task<FiscalRecipientSelection>
showFiscalRecipientDialog(QPointer<QQuickItem> context,
                          std::optional<CheckoutFiscalRecipient> recipient, QString langCode,
                          CheckoutFiscalPolicy policy)
{
    auto state = std::make_unique<FiscalRecipientDialogState>(std::move(recipient),
                                                              std::move(langCode), std::move(policy));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/dialogs/FiscalRecipientDialog.qml"));
    QCoro::Task<std::optional<QVariant>> opening =
        PosDialogHost::open(context, url, std::move(state));
    // The state was moved into the host, so the choice is read from the returned result and not
    // from the state.
    const std::optional<QVariant> result = co_await std::move(opening);
    co_return FiscalRecipientDialogState::selectionOf(result);
}

} // namespace quorvale
