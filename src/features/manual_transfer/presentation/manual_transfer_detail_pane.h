#pragma once

#include "features/manual_transfer/domain/manual_transfer_request.h"
#include "shared/time/pos_time_formatter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

class QQuickItem;

namespace quorvale {

class ManualTransferProofShelf;

// What the detail pane of one transfer request shows, shared by the review page and the review
// dialog. Its owner sets the request and whether the decisions and the back action are offered;
// the pane runs the decision flows and reports whether the service accepted one.
class ManualTransferDetailPane : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the transfer screens")
    Q_PROPERTY(bool hasRequest READ hasRequest NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY contentChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY contentChanged)
    // {label, value, emphasised} per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY contentChanged)
    Q_PROPERTY(QString proofsHeading READ proofsHeading NOTIFY changed)
    Q_PROPERTY(QList<QObject *> proofs READ proofs NOTIFY contentChanged)
    Q_PROPERTY(QString noProofText READ noProofText NOTIFY changed)
    Q_PROPERTY(bool showsDecisions READ showsDecisions NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(QString rejectLabel READ rejectLabel NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
public:
    ManualTransferDetailPane(ManualTransferProofShelf &shelf, QObject *parent = nullptr);

    // Everything the pane shows; `decisions` and `back` say whether those actions are given.
    void setInputs(std::optional<ManualTransferRequest> request, bool busy, bool decisions,
        bool back, QString langCode, PosDateTimePreferences preferences);

    const std::optional<ManualTransferRequest> &request() const { return m_request; }
    bool hasRequest() const { return m_request.has_value(); }
    QString title() const;
    QString emptyText() const;
    QString warningText() const;
    QString statusIcon() const;
    QColor statusColor() const;
    QVariantList rows() const;
    QString proofsHeading() const;
    QList<QObject *> proofs() const;
    QString noProofText() const;
    bool showsDecisions() const;
    bool busy() const { return m_busy; }
    QString confirmLabel() const;
    QString rejectLabel() const;
    bool showsBack() const { return m_back; }
    QString backLabel() const;

    // The decision flows over the screen `context`; `decided` tells the outcome.
    Q_INVOKABLE void confirm(QQuickItem *context);
    Q_INVOKABLE void reject(QQuickItem *context);
    Q_INVOKABLE void back() { emit backRequested(); }
    // The whole picture of a shown proof in a pan-and-zoom view.
    Q_INVOKABLE void openProof(QQuickItem *context, QObject *thumbnail);

signals:
    // The request, the language or the time formats changed: the rows and proofs are new.
    void contentChanged();
    // The busy flag or the offered actions changed.
    void changed();
    void decided(bool accepted);
    void backRequested();

private:
    QString t(const char *key) const;

    ManualTransferProofShelf &m_shelf;
    std::optional<ManualTransferRequest> m_request;
    bool m_busy = false;
    bool m_decisions = false;
    bool m_back = false;
    QString m_langCode = QStringLiteral("en");
    PosDateTimePreferences m_preferences;
};

} // namespace quorvale
