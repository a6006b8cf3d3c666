#pragma once

#include "features/cashier/domain/cashier_state.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace quorvale {

class CashierMemberLookupService;

// What the member dialog closes with: a member (with a coupon or without), or the member removed.
struct MemberLookupResult {
    bool clear = false;
    qint64 membershipId = 0;
    QString membershipNo;
    QString displayLabel;
    QString tierCode;
    qint64 pointsBalance = 0;
    qint64 couponId = 0;
    QString couponName;
    QString couponCode;

    bool operator==(const MemberLookupResult &) const = default;
};

// The restaurant's settings the dialog shows dates with.
struct MemberLookupDialogInput {
    CashierState state; // at opening
    QString dateFormat = QStringLiteral("yyyy_mm_dd");
    QString timezone;
};

// The member dialog's state: the read-only card of a price-locked order, the search with its
// results, and the coupon step of the chosen member. Contacts are shown only masked. Every answer
// is dropped once the dialog has closed; a 401 closes it with nothing.
class MemberLookupDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showPOSMemberLookupDialog")
    // "readOnly", "search" or "coupons".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(bool memberLinked READ memberLinked CONSTANT)
    Q_PROPERTY(QString readOnlyMemberLine READ readOnlyMemberLine CONSTANT)
    Q_PROPERTY(QString readOnlyFacts READ readOnlyFacts CONSTANT)
    Q_PROPERTY(QString lockedText READ lockedText CONSTANT)
    Q_PROPERTY(PosTextController *searchField READ searchField CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // {id, label, lines, canSelect} per member found.
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY changed)
    Q_PROPERTY(QString couponSubtitle READ couponSubtitle NOTIFY changed)
    Q_PROPERTY(QString noCouponLabel READ noCouponLabel CONSTANT)
    Q_PROPERTY(QString noCouponsText READ noCouponsText CONSTANT)
    // {label, lines} per usable coupon.
    Q_PROPERTY(QVariantList coupons READ coupons NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(bool showClear READ showClear CONSTANT)
    Q_PROPERTY(QString langCode READ langCode CONSTANT)
public:
    using Clock = std::function<QDateTime()>;

    MemberLookupDialogState(std::shared_ptr<CashierMemberLookupService> service,
        MemberLookupDialogInput input, Clock clock = {}, QObject *parent = nullptr);

    QString view() const;
    bool readOnly() const { return m_readOnly; }
    bool memberLinked() const { return m_input.state.memberId > 0; }
    QString readOnlyMemberLine() const;
    QString readOnlyFacts() const;
    QString lockedText() const;
    PosTextController *searchField() { return &m_search; }
    bool busy() const { return m_busy; }
    bool searched() const { return m_searched; }
    QString message() const { return m_message; }
    QVariantList results() const;
    QString emptyHint() const;
    QString couponSubtitle() const;
    QString noCouponLabel() const;
    QString noCouponsText() const;
    QVariantList coupons() const;
    bool showBack() const { return !m_readOnly && m_selected.has_value(); }
    bool showClear() const { return !m_readOnly && m_input.state.memberId > 0; }
    QString langCode() const { return m_input.state.langCode; }
    const QList<QJsonObject> &resultObjects() const { return m_results; }
    const QList<QJsonObject> &couponObjects() const { return m_coupons; }
    const std::optional<QJsonObject> &selectedMember() const { return m_selected; }

    Q_INVOKABLE void search();
    Q_INVOKABLE void selectMember(int index);
    Q_INVOKABLE void useCoupon(int index);
    Q_INVOKABLE void continueWithoutCoupon();
    Q_INVOKABLE void back();
    Q_INVOKABLE void clearMember();
    Q_INVOKABLE void cancel();

    // The same steps, awaited (tests drive the dialog through these).
    QCoro::Task<> runSearch();
    QCoro::Task<> runSelectMember(int index);

signals:
    void changed();

private:
    QString text(const char *key) const;
    // The message line for a failed lookup; none for a 401, which closes the dialog.
    std::optional<QString> failureText(std::exception_ptr failure) const;
    void complete(const QJsonObject &member, const std::optional<QJsonObject> &coupon);

    std::shared_ptr<CashierMemberLookupService> m_service;
    MemberLookupDialogInput m_input;
    Clock m_clock;
    bool m_readOnly = false;
    PosTextController m_search;
    bool m_busy = false;
    bool m_searched = false;
    QString m_message;
    QList<QJsonObject> m_results;
    std::optional<QJsonObject> m_selected;
    QList<QJsonObject> m_coupons;
};

} // namespace quorvale

Q_DECLARE_METATYPE(quorvale::MemberLookupResult)
