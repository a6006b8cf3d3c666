#pragma once

#include "features/manual_transfer/presentation/manual_transfer_detail_pane.h"
#include "features/manual_transfer/presentation/manual_transfer_proof_images.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantList>

#include <chrono>

class QQuickItem;

namespace quorvale {

class Scope;
class ManualTransferController;
class ManualTransferSummaryController;
class PosRealtimeController;
class PosSessionController;
class ShiftController;

// The layout rules of the transfer screens, named once.
class ManualTransferLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ManualTransferLayout(QObject *parent = nullptr) : QObject(parent) {}
    // Below 920 the page shows the list or the detail, not both.
    Q_INVOKABLE static bool pageIsNarrow(qreal width) { return width < 920; }
    // Below 560 the shift banner puts its button under its text.
    Q_INVOKABLE static bool shiftBannerStacks(qreal width) { return width < 560; }
};

// What the review screens show of the staff member's position: the shift banner and the error
// banner, shared by the page and the dialog.
struct ManualTransferScreenFacts {
    bool mayResolve = false;
    bool showsShiftBanner = false; // may take payments, but no shift is open
    bool canOpenShift = false; // the banner's button works: the shift is known
};
ManualTransferScreenFacts manualTransferScreenFacts(Scope &scope);

// The bank-transfer review page while it is shown: it polls the queue every 15 seconds, reloads
// when the realtime refresh counter moves, applies the search 450 ms after the last keystroke,
// and hands the list, the filters and the selected request's detail to its view. Leaving the
// page (destroying this state) stops the poll and a pending search.
class ManualTransferPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow NOTIFY changed)
    Q_PROPERTY(PosTextController *searchField READ searchField CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // {status, label, selected} per chip.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(QString queueTitle READ queueTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // {id, label, amount, statusLine, submittedAt, statusIcon, statusColor, selected} per row.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(bool showsShiftBanner READ showsShiftBanner NOTIFY changed)
    Q_PROPERTY(bool canOpenShift READ canOpenShift NOTIFY changed)
    Q_PROPERTY(QString shiftBannerText READ shiftBannerText NOTIFY changed)
    Q_PROPERTY(QString shiftBannerButton READ shiftBannerButton NOTIFY changed)
    Q_PROPERTY(bool showsDisabledBanner READ showsDisabledBanner NOTIFY changed)
    Q_PROPERTY(QString disabledText READ disabledText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showsListPane READ showsListPane NOTIFY changed)
    Q_PROPERTY(bool showsDetailPane READ showsDetailPane NOTIFY changed)
    Q_PROPERTY(ManualTransferDetailPane *detail READ detail CONSTANT)
public:
    static constexpr std::chrono::seconds pollInterval { 15 };
    static constexpr std::chrono::milliseconds searchDelay { 450 };

    explicit ManualTransferPageState(QObject *parent = nullptr);
    ~ManualTransferPageState() override;

    // Starts the page on the scope of the terminal: QML does this once the page is built.
    void attach(Scope &scope);
    void classBegin() override {}
    void componentComplete() override;

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    qreal availableWidth() const { return m_width; }
    void setAvailableWidth(qreal width);
    bool narrow() const { return ManualTransferLayout::pageIsNarrow(m_width); }
    PosTextController *searchField() { return &m_search; }
    QString title() const;
    QString subtitle() const;
    QString searchHint() const;
    QString refreshLabel() const;
    bool loading() const;
    bool refreshing() const;
    QVariantList chips() const { return m_chips; }
    QString queueTitle() const;
    QString emptyText() const;
    QVariantList tiles() const { return m_tiles; }
    bool showsShiftBanner() const;
    bool canOpenShift() const;
    QString shiftBannerText() const;
    QString shiftBannerButton() const;
    bool showsDisabledBanner() const;
    QString disabledText() const;
    QString errorText() const;
    bool showsListPane() const { return !narrow() || !showsDetailPane(); }
    bool showsDetailPane() const;
    ManualTransferDetailPane *detail() { return m_detail; }
    bool polling() const { return m_poll.isActive(); }
    bool searchScheduled() const { return m_searchDelay.isActive(); }
    bool searchPending() const { return m_searchDelay.isActive(); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setStatusFilter(const QString &status);
    Q_INVOKABLE void select(qint64 id);
    Q_INVOKABLE void back();
    Q_INVOKABLE void openShift(QQuickItem *context);

    // Selects a request (marking a waiting proof as under review only for staff who may
    // resolve) and, in the narrow layout, shows its detail once loaded.
    QCoro::Task<> selectRequest(qint64 id);

signals:
    void changed();
    // Only when their content differs: the views rebuild their rows on these.
    void chipsChanged();
    void tilesChanged();

private:
    QString t(const char *key) const;
    QVariantList buildChips() const;
    QVariantList buildTiles() const;
    void update();
    void applySearch();

    Scope *m_scope = nullptr;
    QPointer<ManualTransferController> m_controller;
    QPointer<ManualTransferSummaryController> m_summary;
    QPointer<ShiftController> m_shift;
    QPointer<PosRealtimeController> m_realtime;
    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
    qreal m_width = 1280;
    PosTextController m_search;
    QTimer m_poll;
    QTimer m_searchDelay;
    qint64 m_refreshTick = 0;
    QVariantList m_chips;
    QVariantList m_tiles;
    bool m_detailAsked = false;
    ManualTransferProofShelf *m_shelf = nullptr;
    ManualTransferDetailPane *m_detail = nullptr;
};

} // namespace quorvale
