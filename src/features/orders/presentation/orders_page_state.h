#pragma once

#include "core/scope.h"
#include "features/orders/domain/order_records.h"
#include "features/orders/presentation/order_list_model.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>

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
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    // One {label, value, icon} per counter, in order.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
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
    QString searchHint() const;
    QString refreshTooltip() const;
    QString openBillsLabel() const;
    QString listTitle() const;
    QString detailTitle() const;
    QString emptyText() const;
    QString retryLabel() const;
    QString selectOrderText() const;

    QString subtitle() const;
    QVariantList filters() const;
    QVariantList metrics() const;
    QString typeFilter() const { return m_state.typeFilter; }
    qint64 selectedOrderId() const { return m_state.selectedOrderId; }
    bool loading() const { return m_state.loading; }
    QString listView() const;
    QString listError() const { return m_state.listError; }
    bool hasSelection() const { return m_state.selectedOrder().has_value(); }
    QString selectedLabel() const;
    QString selectedSubtitle() const;

    // Loads the first page of orders. With `keepSelection`, a selected order that is still
    // among the loaded rows (whatever the filter) stays selected.
    QCoro::Task<> loadOrders(bool keepSelection = false);
    QCoro::Task<> loadReceiptReprintPreference();
    QCoro::Task<> loadDetail(qint64 orderId);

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
    // Staff started appending items to an order from the open bills: the shell shows the
    // cashier.
    void appendStarted();

private:
    void setState(OrdersPageData next);
    void setLangCode(const QString &code);
    void onSearchChanged();
    void onRefreshTick(qint64 tick);
    void rebuildRows();
    QString text(const char *en, const char *es, const char *zhCN) const;
    QString restaurantCurrency() const;
    PosDateTimePreferences dateTimePreferences() const;
    void spawn(QCoro::Task<> task);

    Scope *m_scope = nullptr;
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
