#pragma once

#include "features/realtime/domain/pos_item_batch_review.h"
#include "features/realtime/domain/pos_realtime_models.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace quorvale {

class PosRealtimeController;
class PosSessionController;

// The inline texts of the addition review, by name: "cardButton", "title", "subtitle", "later",
// "reject", "accept", "additionTotal", "orderTotal", "decidedElsewhere", "reasonTitle",
// "accepted", "rejected", "failureTitle", "loadFailed", "reload".
QString itemBatchReviewText(const QString &langCode, const QString &which);

// What the review's content shows, every text formatted: "chips" ({icon, text}), "lines"
// ({key, name, quantity, total, options, note, children: [{text, quantity, depth}]}), the
// totals' labels and amounts, and the texts of the header and the buttons.
QVariantMap itemBatchReviewView(const PosItemBatchReview &review, const QString &langCode);

// The review of one guest's addition, opened from its notice over whatever screen is open.
// It loads the addition when it opens and follows the realtime state: once no notice of the
// addition waits any more (decided here or on another terminal) its decisions are off. A
// decision the service took closes it with a short message; a failed one leaves it open with
// the reason. A tap outside does not close it, nor does anything while a decision runs; the end
// of the staff member's session does.
class RealtimeItemBatchReviewDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showItemBatchReviewDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    // "progress", "failure" or "content".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // Only a load or a change of language makes it anew, so that the lines are not rebuilt (and
    // scrolled back) while a decision runs.
    Q_PROPERTY(QVariantMap review READ reviewView NOTIFY reviewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool stillPending READ stillPending NOTIFY changed)
    // Every text of itemBatchReviewText by its name, in the dialog's language.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    RealtimeItemBatchReviewDialogState(PosRealtimeController &realtime,
                                       PosSessionController *session, PosRealtimeNotice notice,
                                       QObject *parent = nullptr);

    const PosRealtimeNotice &notice() const { return m_notice; }
    const std::optional<PosItemBatchReview> &loaded() const { return m_review; }
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    QString view() const;
    QString failureText() const;
    QVariantMap reviewView() const;
    bool busy() const { return m_busy; }
    // The decision's failure while the addition still waits, else that it was decided
    // elsewhere.
    QString message() const;
    bool stillPending() const { return m_stillPending; }
    bool canDecide() const { return m_review && !m_busy && m_stillPending; }

    QString text(const QString &which) const;
    QVariantMap texts() const;
    // Loads the addition; only the first call counts.
    Q_INVOKABLE void start();
    // After a failed load: clears the error and loads again.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void close();
    // The outcome's message goes to the window of `context`; the reason keyboard opens over it.
    Q_INVOKABLE void accept(QQuickItem *context);
    Q_INVOKABLE void reject(QQuickItem *context);

    QCoro::Task<> load();
    QCoro::Task<> acceptAddition(QPointer<QQuickItem> context);
    QCoro::Task<> rejectAddition(QPointer<QQuickItem> context);

signals:
    void changed();
    void reviewChanged();

private:
    struct Failure {
        // A refusal with its code and message, or any other failure (no code).
        std::optional<std::pair<QString, QString>> refusal;
        QString text(const QString &langCode) const;
    };
    static Failure failureOf(std::exception_ptr error);
    void followRealtime();
    // Sends the decision (a reason rejects) and reports how it went.
    QCoro::Task<> decide(std::optional<QString> reason, QPointer<QQuickWindow> window);

    QPointer<PosRealtimeController> m_realtime;
    PosRealtimeNotice m_notice;
    QString m_langCode = QStringLiteral("en");
    bool m_started = false;
    quint64 m_loadSequence = 0;
    std::optional<PosItemBatchReview> m_review;
    std::optional<Failure> m_loadFailure;
    std::optional<Failure> m_decisionFailure;
    bool m_busy = false;
    bool m_stillPending = true;
};

// Opens the review of the notice's addition over the window of `context`. Completes when it
// has closed.
QCoro::Task<> showItemBatchReviewDialog(QPointer<QQuickItem> context, PosRealtimeNotice notice);

} // namespace quorvale
