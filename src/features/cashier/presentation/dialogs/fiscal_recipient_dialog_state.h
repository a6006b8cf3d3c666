#pragma once

#include "features/checkout/domain/checkout_models.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <optional>

class QQuickItem;

namespace quorvale {

// The answer of the invoice recipient dialog: confirmed with a named recipient, confirmed with
// none (Final Consumer), or refused.
struct FiscalRecipientSelection {
    bool confirmed = false;
    std::optional<CheckoutFiscalRecipient> recipient = std::nullopt;

    static FiscalRecipientSelection refused() { return {}; }
    bool operator==(const FiscalRecipientSelection &) const = default;
};

// The identity types a policy offers: its own, in its order, else "ruc", "cedula", "passport".
QStringList fiscalIdentifierTypes(const CheckoutFiscalPolicy &policy);
QString fiscalIdentifierTypeLabel(const QString &langCode, const QString &code);

// What the recipient card says under "Invoice recipient", and whether it asks for attention.
QString fiscalRecipientCardLine(const QString &langCode, const CheckoutFiscalPolicy &policy,
                                bool confirmed,
                                const std::optional<CheckoutFiscalRecipient> &recipient);
bool fiscalRecipientCardHighlighted(const CheckoutFiscalPolicy &policy,
                                    const std::optional<CheckoutFiscalRecipient> &recipient);

// Who the invoice of a payment is for. It sends nothing: it answers with the staff's choice,
// and keeps a named recipient that lacks a required field on screen with a message.
class FiscalRecipientDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showFiscalRecipientDialog")
    Q_PROPERTY(bool identityRequired READ identityRequired CONSTANT)
    Q_PROPERTY(bool namedInvoice READ namedInvoice WRITE setNamedInvoice NOTIFY changed)
    // {code, label} per offered identity type.
    Q_PROPERTY(QVariantList identifierTypes READ identifierTypes CONSTANT)
    Q_PROPERTY(int identifierTypeIndex READ identifierTypeIndex NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(PosTextController *nameField READ nameField CONSTANT)
    Q_PROPERTY(PosTextController *identifierField READ identifierField CONSTANT)
    Q_PROPERTY(PosTextController *emailField READ emailField CONSTANT)
    Q_PROPERTY(PosTextController *addressField READ addressField CONSTANT)
public:
    FiscalRecipientDialogState(std::optional<CheckoutFiscalRecipient> recipient, QString langCode,
                               CheckoutFiscalPolicy policy, QObject *parent = nullptr);

    bool identityRequired() const { return m_policy.identityRequired; }
    bool namedInvoice() const { return m_namedInvoice; }
    void setNamedInvoice(bool named);
    QVariantList identifierTypes() const;
    // The type the selector shows: the chosen one when offered, else the first.
    int identifierTypeIndex() const;
    QString identifierType() const { return m_identifierType; }
    QString helpText() const;
    QString confirmText() const;
    QString errorText() const { return m_error; }
    PosTextController *nameField() { return &m_name; }
    PosTextController *identifierField() { return &m_identifier; }
    PosTextController *emailField() { return &m_email; }
    PosTextController *addressField() { return &m_address; }

    Q_INVOKABLE void chooseIdentifierType(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // How a finished session reads as an answer.
    static FiscalRecipientSelection selectionOf(const std::optional<QVariant> &result);

signals:
    void changed();

private:
    void clearError();

    QString m_langCode;
    CheckoutFiscalPolicy m_policy;
    QStringList m_types;
    bool m_namedInvoice = false;
    QString m_identifierType;
    PosTextController m_name;
    PosTextController m_identifier;
    PosTextController m_email;
    PosTextController m_address;
    QString m_error;
};

// Opens the recipient dialog prefilled with `recipient`; a tap outside does not close it. Closing
// it without an answer is a refusal.
QCoro::Task<FiscalRecipientSelection>
showFiscalRecipientDialog(QPointer<QQuickItem> context,
                          std::optional<CheckoutFiscalRecipient> recipient, QString langCode,
                          CheckoutFiscalPolicy policy);

} // namespace quorvale

Q_DECLARE_METATYPE(quorvale::FiscalRecipientSelection)
