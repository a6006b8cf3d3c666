/*
 * Holds the decisions of the shell's frame as free functions: which modules the navigation offers,
 * how the bar and the tab row share their width, what the title lines and the shift badge say, and
 * which notices are shown. They keep nothing between calls. The caller holds what lasts, such as
 * the selected module, the scroll position and the last alerted printer episode, and passes it in.
 */
#include "features/shell/presentation/pos_shell_frame.h"

#include "features/auth/domain/pos_session_state.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "features/shell/presentation/printer_health_look.h"
#include "features/shell/presentation/shell_palette.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/printing/health/pos_printer_health_state.h"

#include <algorithm>

namespace quorvale {

QList<ShellModule> visibleShellModulesFor(POSDeviceClass deviceClass, bool transferReviewShown)
{
    // The order of the list is fixed, with cashier first and profile last. A phone without the
    // transfer review gets cashier, orders and profile.
    QList<ShellModule> modules{ShellModule::cashier};
    if (deviceClass != POSDeviceClass::phone)
        modules.append(ShellModule::update);
    modules.append(ShellModule::orders);
    if (transferReviewShown)
        modules.append(ShellModule::manualTransfer);
    modules.append(ShellModule::profile);
    return modules;
}

ShellModule shownShellModule(ShellModule selected, const QList<ShellModule> &visible)
{
    // The selected module can drop out of the list, as manualTransfer does when its review is no
    // longer shown. Cashier is a sound fallback because visibleShellModulesFor puts it into every
    // list.
    return visible.contains(selected) ? selected : ShellModule::cashier;
}

bool shellTransferReviewShown(const ManualTransferSummaryState &summary)
{
    // Until the summary has loaded the module stays hidden, whatever navigationVisible says.
    return summary.loaded && summary.navigationVisible;
}

QString shellModuleLabel(ShellModule module, const QString &langCode)
{
    switch (module) {
    case ShellModule::cashier:
        return posT(langCode, QStringLiteral("nav.cashier"));
    case ShellModule::update:
        return posT(langCode, QStringLiteral("nav.update"));
    case ShellModule::orders:
        return posT(langCode, QStringLiteral("nav.orders"));
    case ShellModule::manualTransfer:
        return posT(langCode, QStringLiteral("nav.manual_transfer"));
    case ShellModule::profile:
        return posT(langCode, QStringLiteral("nav.profile"));
    }
    // The switch has no default, so a compiler that checks enum switches can point at a module
    // added without a label. Only a value without a case gets here.
    return {};
}

QString shellModuleIcon(ShellModule module)
{
    switch (module) {
    case ShellModule::cashier:
        return QStringLiteral("point_of_sale");
    case ShellModule::update:
        return QStringLiteral("cloud_sync");
    case ShellModule::orders:
        return QStringLiteral("receipt_long");
    case ShellModule::manualTransfer:
        return QStringLiteral("account_balance");
    case ShellModule::profile:
        return QStringLiteral("badge");
    }
    return {};
}

ShellBarFit shellBarFit(qreal barWidth, qreal controlsWidth, qreal printerWords, qreal menuWidth)
{
    constexpr qreal titleBlock = 220;
    constexpr qreal titleMinimum = 96;
    qreal room = barWidth - controlsWidth - menuWidth;
    ShellBarFit fit;
    // The printer's words go first, and only when the title lacks its full width. A bar of 600
    // with controls of 350 and a menu of 80 leaves 170; giving up words of 70 makes 240, enough
    // for the full 220.
    if (room < titleBlock && printerWords > 0) {
        fit.printerCompact = true;
        room += printerWords;
    }
    // Between the two limits the title takes what is left; below the minimum it gets nothing
    // instead of a stub: 150 stays 150, 90 becomes 0.
    fit.titleWidth = room >= titleBlock ? titleBlock : (room >= titleMinimum ? room : 0);
    return fit;
}

ShellModuleRowLayout shellModuleRowLayout(qreal room, qreal tabsWidth, qreal shownTabWidth,
                                          qreal menuWidth, qreal labelledMenuWidth, qreal gap,
                                          qreal fade)
{
    if (tabsWidth <= room)
        return {true, false, false};
    // The tabs stay only if the shown one fits whole beside the menu and the gap, with a fade on
    // both sides. With room 400, menu 48, gap 8 and fade 24 it may be up to 296 wide. The labelled
    // menu is considered only once the tabs are gone.
    const bool tabsShown = room - menuWidth - gap >= shownTabWidth + 2 * fade;
    return {tabsShown, true, !tabsShown && room >= labelledMenuWidth};
}

qreal shellTabRowScroll(qreal contentX, qreal viewWidth, qreal contentWidth, qreal tabStart,
                        qreal tabEnd, qreal fade)
{
    // A side with more tabs beyond the shown one is faded while the row can scroll that way:
    // the tab keeps that much clear of it. A tab at the content's end needs no room there.
    const qreal before = tabStart > 0.5 ? fade : 0;
    const qreal after = tabEnd < contentWidth - 0.5 ? fade : 0;
    qreal x = contentX;
    // Moves only as far as needed. With a view of 300, content of 800, fade 20 and a tab from 350
    // to 450, a row at 0 scrolls to 450 + 20 - 300 = 170.
    if (tabEnd + after > x + viewWidth)
        x = tabEnd + after - viewWidth;
    // Tested after the end, so the tab's start wins when the tab and its fades are wider than the
    // view.
    if (tabStart - before < x)
        x = tabStart - before;
    // The inner maximum keeps the upper bound at 0 when the content is narrower than the view;
    // std::clamp requires that it is not below the lower one.
    return std::clamp<qreal>(x, 0, std::max<qreal>(0, contentWidth - viewWidth));
}

QString shellTitleLine(const PosSessionState &session, const QString &langCode)
{
    if (session.phase == PosSessionPhase::demo)
        return posT(langCode, QStringLiteral("top.demo_mode"));
    if (!session.restaurantName.isEmpty())
        return session.restaurantName;
    return posT(langCode, QStringLiteral("top.restaurant_number"),
        {{QStringLiteral("id"), QString::number(session.restaurantId)}});
}

QString shellSubtitleLine(const PosSessionState &session, const QString &langCode)
{
    if (session.phase == PosSessionPhase::demo)
        return posT(langCode, QStringLiteral("top.demo_staff"));
    const QString terminal = !session.terminalName.isEmpty()
        ? session.terminalName
        : posT(langCode, QStringLiteral("top.terminal_id"),
            {{QStringLiteral("id"), QString::number(session.terminalId)}});
    return posT(langCode, QStringLiteral("top.terminal"),
        {{QStringLiteral("staff"), session.staffName}, {QStringLiteral("terminal"), terminal}});
}

QList<PosRealtimeNotice> activeShellNotices(const QList<PosRealtimeNotice> &notices)
{
    QList<PosRealtimeNotice> active;
    for (const PosRealtimeNotice &notice : notices) {
        if (notice.isActive())
            active.append(notice);
    }
    return active;
}

QList<PosRealtimeNotice> shelfShellNotices(const QList<PosRealtimeNotice> &notices)
{
    constexpr qsizetype shelfSize = 5;
    QList<PosRealtimeNotice> shelf;
    for (const PosRealtimeNotice &notice : notices) {
        // The limit counts only notices already taken, so hidden or inactive ones use up no place.
        if (shelf.size() == shelfSize)
            break;
        if (notice.isActive() && !notice.hiddenFromPopup)
            shelf.append(notice);
    }
    return shelf;
}

QString messageBellTooltip(int activeCount)
{
    if (activeCount <= 0)
        return QStringLiteral("消息提醒");
    return QStringLiteral("消息提醒 · %1 条待处理").arg(navigationCountText(activeCount));
}

bool shellRaisesPrinterAlert(int lastEpisode, const POSPrinterHealthState &health)
{
    // An episode raises its alert once, provided the caller then keeps it as lastEpisode. With 3
    // kept, 3 stays quiet while 4 raises, and so does 1 after a count that began again; 0 never
    // does.
    return health.failureEpisode != lastEpisode && health.failureEpisode >= 1 && health.hasAlert();
}

ShiftBadgeLook shiftBadgeLook(bool loading, bool open, const QString &shiftNo,
    const QString &langCode)
{
    ShiftBadgeLook look;
    look.arrow = open;
    look.fill = open ? QColor::fromRgbF(1, 1, 1, 0.18f) : ShellPalette::shiftClosedFill();
    look.ink = open ? QColor(Qt::white) : ShellPalette::shiftClosedInk();
    // The fill, ink and arrow above already follow the open flag, also while loading. Returning
    // here leaves enabled at its default.
    if (loading) {
        look.icon = QStringLiteral("hourglass_empty");
        look.text = posT(langCode, QStringLiteral("top.shift_loading_short"));
        look.tooltip = posT(langCode, QStringLiteral("top.shift_loading"));
        return look;
    }
    look.enabled = true;
    if (open) {
        look.icon = QStringLiteral("schedule");
        look.text = posT(langCode, QStringLiteral("top.shift_status_open"));
        look.tooltip = posT(langCode, QStringLiteral("top.shift_current"),
            {{QStringLiteral("no"), shiftNo}});
    } else {
        look.icon = QStringLiteral("warning");
        look.text = posT(langCode, QStringLiteral("top.shift_status_closed"));
        look.tooltip = posT(langCode, QStringLiteral("top.shift_open_hint"));
    }
    return look;
}

QList<ShiftMenuEntry> shiftMenuEntries(const QString &langCode, bool mayMoveCash)
{
    // Without permission the cash entry stays in the list and carries the flag, so the other
    // entries keep their places.
    return {
        {ShiftMenuAction::xReport, QStringLiteral("assessment"),
            posT(langCode, QStringLiteral("top.shift_x_report"))},
        {ShiftMenuAction::cash, QStringLiteral("swap_vert"),
            posT(langCode, QStringLiteral("top.cash")), mayMoveCash},
        {ShiftMenuAction::closeShift, QStringLiteral("stop_circle"),
            posT(langCode, QStringLiteral("top.shift_close"))},
        {ShiftMenuAction::profile, QStringLiteral("badge"),
            posT(langCode, QStringLiteral("top.shift_staff_workspace"))},
    };
}

} // namespace quorvale
