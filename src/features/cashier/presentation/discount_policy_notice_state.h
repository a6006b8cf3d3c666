#pragma once

#include "features/cashier/application/cashier_discount_policy_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>

namespace quorvale {

// What the discount policy notice shows, from the policy state and the language: nothing (no
// policy known, or none applies), the line that the limits are unavailable, or the staff
// member's limits. The notice asks for fresh limits each time it is shown.
class DiscountPolicyNoticeState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY viewChanged)
    // The strip takes no room when not shown; shown, it holds either the limits or the line that
    // they are unavailable.
    Q_PROPERTY(bool shown READ shown NOTIFY viewChanged)
    Q_PROPERTY(bool showsLimits READ showsLimits NOTIFY viewChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QStringList limitLines READ limitLines NOTIFY viewChanged)
    Q_PROPERTY(QString note READ note NOTIFY viewChanged)
public:
    enum class View { hidden, unavailable, limits };

    explicit DiscountPolicyNoticeState(QObject *parent = nullptr);

    // The controller it follows; from QML, the one of the engine's scope.
    void setController(CashierDiscountPolicyController *controller);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    View view() const;
    bool shown() const { return view() != View::hidden; }
    bool showsLimits() const { return view() == View::limits; }
    QString unavailableText() const;
    QString title() const;
    QStringList limitLines() const;
    QString note() const;

    void classBegin() override { }
    void componentComplete() override;

signals:
    void viewChanged();

private:
    const CashierDiscountPolicyState &policyState() const;

    QPointer<CashierDiscountPolicyController> m_controller;
    QMetaObject::Connection m_following;
    QString m_langCode = QStringLiteral("en");
};

} // namespace quorvale
