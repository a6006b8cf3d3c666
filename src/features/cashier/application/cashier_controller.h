#pragma once

#include "core/scope.h"
#include "features/cashier/application/cashier_behaviour_host.h"
#include "features/cashier/domain/cashier_state.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quorvale {

class POSPreferencesStore;
class POSCatalogCacheRepository;

// What the cashier controller works with; the scope hands it in.
struct CashierServices {
    POSPreferencesStore &preferences;
    // None: every catalog comes from the service.
    POSCatalogCacheRepository *catalogCache = nullptr;
    // An HTTP 401 of the signed-in terminal.
    std::function<void()> handleUnauthorized = {};
    // The present time; empty: the system clock.
    std::function<QDateTime()> clock = {};
    // The staff member's discount policy as last fetched; empty: none known.
    std::function<std::optional<CashierDiscountPolicy>()> discountPolicy = {};
    // Claims and prints the jobs the service queued for the terminal; empty: nothing prints.
    std::function<QCoro::Task<POSServerPrintDispatchResult>(std::shared_ptr<PosApiClient>)>
        dispatchQueuedPrintJobs = {};
};

// Holds the cashier's one state record: the ticket, the catalog it is built from, the loaded
// order and its benefits. Its behaviours (one class each) read and replace the same record;
// every change of the session record discards the state and builds it again, keeping only the
// language and the counters.
class CashierController : public QObject, public CashierBehaviourHost
{
    Q_OBJECT
    Q_PROPERTY(QString langCode READ langCode NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
public:
    static constexpr const char *languagePreferenceKey = "quorvale.pos.language";

    explicit CashierController(CashierServices services, QObject *parent = nullptr);
    explicit CashierController(POSPreferencesStore &preferences, QObject *parent = nullptr);
    ~CashierController() override;

    const CashierState &state() const override { return m_state; }
    QString langCode() const { return m_state.langCode; }
    bool submitting() const { return m_state.submitting; }

    // Discards the state and builds it again for a session record (every change of the record).
    void rebuild(CashierSession session);

    QCoro::Task<> setLanguage(QString code);
    // From QML: starts setLanguage without waiting.
    Q_INVOKABLE void requestLanguage(const QString &code);

    // Ticket editing. None of these fails: an unknown or submitted line, a missing selection,
    // a sold-out dish or a running submission leave the ticket as it is.
    void incrementLine(const QString &lineId);
    void decrementLine(const QString &lineId);
    void removeLine(const QString &lineId);
    void selectLine(const QString &lineId);
    void setGuestCount(int count);
    void setRightMode(CashierRightMode mode);
    // The table search in the table pane, the menu search otherwise; stored as typed.
    void setSearchQuery(const QString &query);
    void selectCategory(const QString &categoryId);
    // "全部" (the All chip) is every area; the table pane shows.
    void setTableAreaFilter(const QString &area);
    void clearSubmitError();
    // An order load or table selection still waiting drops its result.
    void cancelOrderLoad();

    // Benefits of an unsent ticket.
    void applyBillAdjustment(qint64 amountMinor, const QString &discountType,
        qint64 rateBasisPoints, const QString &reason);
    void clearBillAdjustment();
    void applySelectedLineDiscount(qint64 amountMinor, const QString &reason);
    void clearSelectedLineDiscount();
    // False when nothing was marked (no selection, a blank reason, a submitted line).
    bool applySelectedLineGift(const QString &reason, const QString &reasonCode);
    void clearSelectedLineGift();

    // The first line with the id, or -1.
    qsizetype lineIndex(const QString &lineId) const;
    // The selected line's index, or -1 (also without a selection).
    qsizetype selectedIndex() const;

    // The behaviours.
    CashierMemberAndBillState &memberAndBill() override { return *m_memberAndBill; }
    CashierOrderContinuationState &orderContinuation() override { return *m_orderContinuation; }
    CashierLoadedOrderBenefitsState &loadedOrderBenefits() override
    {
        return *m_loadedOrderBenefits;
    }
    CashierBenefitsState &benefits() override { return *m_benefits; }
    CashierBenefitSubmissionState &benefitSubmission() override { return *m_benefitSubmission; }
    CashierItemAdjustmentState &itemAdjustment() override { return *m_itemAdjustment; }
    CashierOrderSubmissionState &orderSubmission() override { return *m_orderSubmission; }
    CashierOrderContextState &orderContext() override { return *m_orderContext; }
    CashierCatalogRefreshState &catalogRefresh() override { return *m_catalogRefresh; }

    // Host services of the behaviours.
    void replaceState(CashierState next) override { setState(std::move(next)); }
    const CashierSession &session() const override { return m_session; }
    quint64 sessionGeneration() const override { return m_sessionGeneration; }
    quint64 loadGeneration() const override { return m_loadGeneration; }
    quint64 raiseLoadGeneration() override { return ++m_loadGeneration; }
    void handleUnauthorized() override;
    QDateTime now() const override;
    std::optional<CashierDiscountPolicy> discountPolicy() const override;
    QCoro::Task<std::optional<POSServerPrintDispatchResult>> dispatchQueuedPrintJobs() override;
    QObject &lifetime() override { return *this; }
    CashierState catalogState(
        const CashierCatalog &catalog, const CashierState &state) const override;
    qint64 catalogAreaId(const CashierState &state) const override;
    void addItemWithConfiguration(
        const MenuItem &item, const ItemConfiguration &configuration) override;
    void replaceLine(qsizetype index, const TicketLine &line) override;

signals:
    void stateChanged();

protected:
    void setState(CashierState state);

private:
    CashierState build();
    void discardState();
    QCoro::Task<> loadStoredLanguage();
    // The catalog again in a new language, in a signed-in session.
    QCoro::Task<> reloadCatalogForLanguage();
    // The lines and the bill discount limited to what they are now worth.
    void writeLines(QList<TicketLine> lines, std::optional<QString> selectedLineId);

    CashierServices m_services;
    CashierSession m_session;
    CashierState m_state;
    QString m_language = QStringLiteral("zh-CN");
    quint64 m_sessionGeneration = 0;
    quint64 m_loadGeneration = 0;
    bool m_languageChosen = false;

    std::unique_ptr<CashierMemberAndBillState> m_memberAndBill;
    std::unique_ptr<CashierOrderContinuationState> m_orderContinuation;
    std::unique_ptr<CashierLoadedOrderBenefitsState> m_loadedOrderBenefits;
    std::unique_ptr<CashierBenefitsState> m_benefits;
    std::unique_ptr<CashierBenefitSubmissionState> m_benefitSubmission;
    std::unique_ptr<CashierItemAdjustmentState> m_itemAdjustment;
    std::unique_ptr<CashierOrderSubmissionState> m_orderSubmission;
    std::unique_ptr<CashierOrderContextState> m_orderContext;
    std::unique_ptr<CashierCatalogRefreshState> m_catalogRefresh;
};

// One controller per application, rebuilt in place with every new session record.
extern const Provider<CashierController> cashierControllerProvider;

} // namespace quorvale
