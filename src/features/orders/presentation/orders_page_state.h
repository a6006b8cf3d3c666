#pragma once

#include "core/pos_alive.h"
#include "core/scope.h"
#include "features/orders/domain/order_records.h"
#include "features/orders/presentation/order_detail_view.h"
#include "features/orders/presentation/order_list_model.h"
#include "features/orders/presentation/orders_page_texts.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class OrdersRepository;
struct PosDateTimePreferences;

// The rows that pass a type filter ("all", "dine_in", "takeaway", "delivery", "platform") and a
// search, in list order. The search is trimmed, lower-cased and looked for in the label, order
// number, context, status and payment status; the statuses as the service's codes.
QList<OrderSummary> filterOrders(
    const QList<OrderSummary> &orders, const QString &typeFilter, const QString &searchText);
bool hasThirdPartyPlatformOrders(const QList<OrderSummary> &orders);

// The four counters of the order list, over every loaded row.
struct OrderCounters {
    int pending = 0; // waiting for the restaurant to accept them
    int preparing = 0; // accepted or in the kitchen
    int unpaid = 0; // can still be settled
    int loaded = 0;

    bool operator==(const OrderCounters &) const = default;
};
OrderCounters countOrders(const QList<OrderSummary> &orders);

// The actions the detail panel offers for the selected order.
struct OrderActionOffer {
    bool retry = false;
    bool pickupBusy = false;
    bool confirmPickup = false; // only from the selected order's own detail
    bool settle = false;
    bool split = false;
    bool refund = false;
    bool cancelUnpaid = false;
    bool reprint = false;
    bool decideBatches = false;

    bool operator==(const OrderActionOffer &) const = default;
};

// An order's detail with the id of the order it was read for, so that it is never shown for
// another one.
struct LoadedOrderDetail {
    qint64 orderId = 0;
    OrderDetailData data;

    bool operator==(const LoadedOrderDetail &) const = default;
};

// What the orders page shows, replaced whole on every change.
struct OrdersPageData {
    QString typeFilter = QStringLiteral("all");
    QString searchText;
    qint64 selectedOrderId = 0;
    bool loading = true;
    QString listError;
    QList<OrderSummary> orders; // the service's order, never sorted
    std::optional<LoadedOrderDetail> detail;
    bool detailLoading = false;
    QString detailError;
    bool reprintEnabled = true;
    // The orders whose reprint, unpaid cancellation or pickup confirmation runs: each order's
    // own button stays away until its own run ends.
    QSet<qint64> reprinting;
    QSet<qint64> cancelling;
    QSet<qint64> confirmingPickup;
    // The addition whose decision runs; one at a time on the page.
    QString decidingBatchNo;

    QList<OrderSummary> filteredOrders() const
    {
        return filterOrders(orders, typeFilter, searchText);
    }
    // The selected order among the filtered rows: a row the filter hides is not shown.
    std::optional<OrderSummary> selectedOrder() const;
    // Selects the first filtered row (or none) and drops the detail; loads nothing.
    void selectFirstFiltered();
    // The detail on screen when it was read for the selected order.
    const OrderDetailData *selectedDetail() const;

    // Nothing without a selected order.
    OrderActionOffer offer() const;

    bool operator==(const OrdersPageData &) const = default;
};

// The order list module of the shell: the restaurant's latest 100 orders with type chips, a
// search, four counters and the selected order. It loads at once, reloads whenever the realtime
// refresh counter moves, and applies only the answer of its latest load, and only while the
// page is still shown. QML lays it out and binds; every decision is made here.
class OrdersPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The item that dialogs open over.
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(PosTextController *searchController READ searchController CONSTANT)
    Q_PROPERTY(OrderListModel *rows READ rows CONSTANT)

    Q_PROPERTY(QString langCode READ langCode NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY textsChanged)
    Q_PROPERTY(QString refreshTooltip READ refreshTooltip NOTIFY textsChanged)
    Q_PROPERTY(QString openBillsLabel READ openBillsLabel NOTIFY textsChanged)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY textsChanged)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY textsChanged)
    Q_PROPERTY(QString selectOrderText READ selectOrderText NOTIFY textsChanged)

    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // One {value, label, selected} per chip, in order.
    Q_PROPERTY(QVariantList filters READ filters NOTIFY filtersChanged)
    // One {label, value, icon} per counter, in order.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY metricsChanged)
    Q_PROPERTY(QString typeFilter READ typeFilter NOTIFY changed)
    Q_PROPERTY(qint64 selectedOrderId READ selectedOrderId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "progress", "error", "empty" or "rows".
    Q_PROPERTY(QString listView READ listView NOTIFY changed)
    Q_PROPERTY(QString listError READ listError NOTIFY changed)
    // The selected order's header; empty texts without one.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY changed)
    Q_PROPERTY(QString selectedSubtitle READ selectedSubtitle NOTIFY changed)

    // The detail panel.
    Q_PROPERTY(QString rejectAdditionLabel READ rejectAdditionLabel NOTIFY textsChanged)
    Q_PROPERTY(QString acceptAdditionLabel READ acceptAdditionLabel NOTIFY textsChanged)
    Q_PROPERTY(QString cancelledLabel READ cancelledLabel NOTIFY textsChanged)
    Q_PROPERTY(QString detailRetryLabel READ detailRetryLabel NOTIFY textsChanged)
    Q_PROPERTY(QString noDetailsText READ noDetailsText NOTIFY textsChanged)
    // "progress", "error", "empty" or "sections".
    Q_PROPERTY(QString detailBody READ detailBody NOTIFY changed)
    Q_PROPERTY(QString detailError READ detailError NOTIFY changed)
    // "Order note: ..."; empty without a note.
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    // One section map per BatchSectionView.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    // Under the amount: what was paid of an order that still owes, what was refunded; or empty.
    Q_PROPERTY(QString amountNote READ amountNote NOTIFY changed)
    // Where the lines cost more than the order: the difference ("-€2.00"), else empty.
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY textsChanged)
    // {stage, title, text, buttonLabel, busy, canConfirm}; the stage is "ready", "waiting", or
    // empty when the order has no pickup stage.
    Q_PROPERTY(QVariantMap pickupCard READ pickupCard NOTIFY pickupCardChanged)
    // One {kind, label, icon, variant} per offered button, in order.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY actionsChanged)
public:
    static constexpr const char *reprintEnabledKey = "pos.receipt.reprint_enabled";
    static constexpr int pageSize = 100;

    // The calls the page makes; `services(scope)` gives the scope's, a test may replace one.
    struct Services {
        // Read at the moment of each action: none while no staff member is signed in.
        std::function<std::shared_ptr<OrdersRepository>()> repository;
        std::function<void()> handleUnauthorized;
    };
    static Services services(Scope &scope);

    explicit OrdersPageState(QObject *parent = nullptr);
    ~OrdersPageState() override;

    // Starts the page over `scope`: the first load and the reprint switch are read right after
    // this returns. QML attaches when the page is complete.
    void attach(Scope &scope);
    void attach(Scope &scope, Services services);

    const OrdersPageData &state() const { return m_state; }
    qint64 listRevision() const { return m_listRevision; }

    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);
    PosTextController *searchController() const { return m_search; }
    OrderListModel *rows() const { return m_rows; }

    QString langCode() const { return m_langCode; }
    QString title() const;
    QString searchHint() const { return text(OrdersText::searchHint); }
    QString refreshTooltip() const;
    QString openBillsLabel() const { return text(OrdersText::openBills); }
    QString listTitle() const { return text(OrdersText::listTitle); }
    QString detailTitle() const { return text(OrdersText::detailTitle); }
    QString emptyText() const { return text(OrdersText::noMatchingOrders); }
    QString retryLabel() const;
    QString selectOrderText() const { return text(OrdersText::selectOrder); }

    QString subtitle() const;
    // The lists and maps that views repeat over are kept and announced only when they change,
    // so that a reload with the same result rebuilds no chip, section or button under a finger.
    QVariantList filters() const { return m_view.filters; }
    QVariantList metrics() const { return m_view.metrics; }
    QString typeFilter() const { return m_state.typeFilter; }
    qint64 selectedOrderId() const { return m_state.selectedOrderId; }
    bool loading() const { return m_state.loading; }
    QString listView() const;
    QString listError() const { return m_state.listError; }
    bool hasSelection() const { return m_state.selectedOrder().has_value(); }
    QString selectedLabel() const;
    QString selectedSubtitle() const;

    QString rejectAdditionLabel() const { return text(OrdersText::rejectAddition); }
    QString acceptAdditionLabel() const { return text(OrdersText::acceptAddition); }
    QString cancelledLabel() const { return text(OrdersText::cancelled); }
    QString detailRetryLabel() const { return text(OrdersText::detailRetry); }
    QString noDetailsText() const { return text(OrdersText::noItemDetails); }
    QString detailBody() const;
    QString detailError() const { return m_state.detailError; }
    QString noteText() const;
    QList<BatchSectionView> sectionViews() const;
    QVariantList sections() const { return m_view.sections; }
    QString amountLabel() const;
    QString amountText() const;
    QString amountNote() const;
    QString discountText() const;
    QString discountLabel() const;
    QVariantMap pickupCard() const { return m_view.pickupCard; }
    QVariantList actions() const { return m_view.actions; }

    // Loads the first page of orders. With `keepSelection`, a selected order that is still
    // among the loaded rows (whatever the filter) stays selected.
    QCoro::Task<> loadOrders(bool keepSelection = false);
    QCoro::Task<> loadReceiptReprintPreference();
    QCoro::Task<> loadDetail(qint64 orderId);

    // The actions on an order; each ends quietly when the page goes meanwhile.
    QCoro::Task<> reprintReceipt(OrderSummary order);
    QCoro::Task<> cancelPendingPaymentOrder(OrderSummary order);
    QCoro::Task<> confirmTakeawayPickup(OrderSummary order);
    QCoro::Task<> decideItemBatch(OrderSummary order, QString batchNo, bool accept);
    QCoro::Task<> refundOrder(OrderSummary order);

    // The panel's buttons, on the selected order and only while offered: "reprint",
    // "cancelUnpaid", "refund", "split", "settle".
    Q_INVOKABLE void runAction(const QString &kind);
    Q_INVOKABLE void confirmPickup();
    Q_INVOKABLE void retryDetail();
    Q_INVOKABLE void acceptBatch(const QString &batchNo);
    Q_INVOKABLE void rejectBatch(const QString &batchNo);

    Q_INVOKABLE void setTypeFilter(const QString &value);
    Q_INVOKABLE void selectOrder(qint64 orderId);
    // The refresh and retry buttons.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openBills();
    // The page is going away: nothing that answers from now on changes it.
    Q_INVOKABLE void leave();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void contextChanged();
    void changed();
    void textsChanged();
    void filtersChanged();
    void metricsChanged();
    void sectionsChanged();
    void pickupCardChanged();
    void actionsChanged();
    // Staff started appending items to an order from the open bills: the shell shows the
    // cashier.
    void appendStarted();

private:
    void setState(OrdersPageData next);
    void setLangCode(const QString &code);
    void onSearchChanged();
    // Applies a filter or search change: its first row is selected and read.
    void showFirstFiltered(OrdersPageData next);
    void onRefreshTick(qint64 tick);
    // After every change of the state or the language: the rows and the kept view values.
    void rebuildView();
    QVariantList buildFilters() const;
    QVariantList buildMetrics() const;
    QVariantList buildSections() const;
    QVariantMap buildPickupCard() const;
    QVariantList buildActions() const;
    QString text(OrdersText key) const;
    QString restaurantCurrency() const;
    PosDateTimePreferences dateTimePreferences() const;
    void spawn(QCoro::Task<> task);
    // Static: asked after a wait, when `this` may be gone.
    static bool shown(const QPointer<OrdersPageState> &self)
    {
        return posStillAlive(self, &OrdersPageState::m_shown);
    }
    // A failed load of the latest revision on the shown page: its progress stops and its text
    // shows.
    void failLoad(
        bool OrdersPageData::*loading, QString OrdersPageData::*error, const QString &message);
    void showMessage(const QString &message);
    // Sets or clears an order's progress marker of one kind.
    void mark(QSet<qint64> OrdersPageData::*markers, qint64 orderId, bool running);
    void setDecidingBatchNo(const QString &batchNo);
    // The text of a failed action: the service's error text, else the network text.
    QString actionFailureText(std::exception_ptr failure) const;

    struct KeptView {
        QVariantList filters;
        QVariantList metrics;
        QVariantList sections;
        QVariantMap pickupCard;
        QVariantList actions;
    };

    Scope *m_scope = nullptr;
    KeptView m_view;
    Services m_services;
    OrdersPageData m_state;
    qint64 m_listRevision = 0;
    qint64 m_detailRevision = 0;
    qint64 m_refreshTick = 0;
    bool m_shown = true;
    QString m_langCode;
    QPointer<QQuickItem> m_context;
    PosTextController *m_search;
    OrderListModel *m_rows;
};

} // namespace quorvale
