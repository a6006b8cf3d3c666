#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "shared/i18n/pos_inline_text.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <span>

class QQuickItem;

namespace quorvale {

// What the demo's settlement and split previews share: the ticket as it stood when the dialog
// opened (later changes are not followed), the screen's language with the preview's inline texts,
// and the ending that closes the dialog with a message on the opener's screen. A preview sends,
// prints and changes nothing.
class CheckoutPreviewState : public PosDialogSession
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    // The inline texts by key, in the screen's language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // The table and the ticket's label.
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
public:
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    QVariantMap texts() const;
    QString subtitle() const;
    qint64 dueMinor() const { return m_state.dueMinor(); }

signals:
    void changed();
    // What the opener's screen was told when the dialog closed through one of its buttons.
    void finished(const QString &message);

protected:
    CheckoutPreviewState(CashierState state, QPointer<QQuickItem> context,
                         std::span<const PosInlineText> texts, QObject *parent);

    const CashierState &ticket() const { return m_state; }
    QString text(const char *key) const;
    QString money(qint64 minor) const;
    // Closes the dialog and shows `message` on the opener's screen; only the first ending counts.
    void finishWith(const QString &message);

private:
    CashierState m_state;
    QPointer<QQuickItem> m_context;
    std::span<const PosInlineText> m_texts;
    QString m_langCode;
};

// Opens one of the previews (its QML file by its path under src/) over the window of `context`
// and returns at once.
void openCheckoutPreview(QPointer<QQuickItem> context, const QString &path,
                         std::unique_ptr<PosDialogSession> session);

} // namespace quorvale
