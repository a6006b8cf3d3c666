#pragma once

#include "features/realtime/domain/pos_realtime_models.h"
#include "features/shell/application/shell_modules.h"
#include "shared/platform/pos_device_capabilities.h"

#include <QColor>
#include <QList>
#include <QString>

namespace quorvale {

struct ManualTransferSummaryState;
struct POSPrinterHealthState;
struct PosSessionState;

// What the shell derives from the shared states on every rebuild; each rule is a function here.

// The modules offered: on a phone no sync and updates page; the transfer review only while the
// service shows it.
QList<ShellModule> visibleShellModulesFor(POSDeviceClass deviceClass, bool transferReviewShown);
// The selected module while it is offered, else the cashier workspace (the selection stays).
ShellModule shownShellModule(ShellModule selected, const QList<ShellModule> &visible);
bool shellTransferReviewShown(const ManualTransferSummaryState &summary);

QString shellModuleLabel(ShellModule module, const QString &langCode);
QString shellModuleIcon(ShellModule module);

// How the full bar fits its width. The controls at its end keep their measures and the module
// row takes what is left, at least room for the module menu. The title block keeps its 220
// while it can; before it gives way, the printer warning gives up its words (its compact form
// counts the printers); below 96 the block is left out.
struct ShellBarFit {
    qreal titleWidth = 220;
    bool printerCompact = false;

    bool operator==(const ShellBarFit &) const = default;
};
ShellBarFit shellBarFit(qreal barWidth, qreal controlsWidth, qreal printerWords, qreal menuWidth);

// How the module row shows the modules in its room. The tabs alone while they all fit;
// otherwise the tabs scroll sideways and the module menu stands at the row's end, so that every
// module is one tap away; where the row would not show even the shown module's tab whole, the
// menu alone, naming the shown module when there is room for its name. A row that scrolls fades
// its ends `fade` wide where more tabs wait; the shown tab is whole only clear of them.
struct ShellModuleRowLayout {
    bool tabsShown = true;
    bool menuShown = false;
    bool menuLabelled = false;

    bool operator==(const ShellModuleRowLayout &) const = default;
};
ShellModuleRowLayout shellModuleRowLayout(qreal room, qreal tabsWidth, qreal shownTabWidth,
                                          qreal menuWidth, qreal labelledMenuWidth, qreal gap,
                                          qreal fade);
// Where a row of tabs scrolled to `contentX` goes to show one tab whole: the nearest place that
// shows the tab from `tabStart` to `tabEnd` (content coordinates), within the content, clear of
// the `fade` wide faded end on a side where more tabs follow.
qreal shellTabRowScroll(qreal contentX, qreal viewWidth, qreal contentWidth, qreal tabStart,
                        qreal tabEnd, qreal fade);

// The bar's two lines: the restaurant, then the staff member and the terminal.
QString shellTitleLine(const PosSessionState &session, const QString &langCode);
QString shellSubtitleLine(const PosSessionState &session, const QString &langCode);

// Notices that still ask for something: not resolved and not hidden behind a transfer proof.
QList<PosRealtimeNotice> activeShellNotices(const QList<PosRealtimeNotice> &notices);
// The floating shelf's notices: the active ones not hidden from it, at most five.
QList<PosRealtimeNotice> shelfShellNotices(const QList<PosRealtimeNotice> &notices);
// The bell's tooltip, the same in every language.
QString messageBellTooltip(int activeCount);

// Whether a new value of the printers' failure episode raises the standing printer alert: a new
// episode of 1 or more while some printer is still unreachable.
bool shellRaisesPrinterAlert(int lastEpisode, const POSPrinterHealthState &health);

// The shift badge's face: loading first, then whether a shift is open.
struct ShiftBadgeLook {
    QString icon;
    QString text;
    QString tooltip;
    QColor fill;
    QColor ink;
    bool arrow = false; // a shift is open: a tap opens the shift menu
    bool enabled = false;

    bool operator==(const ShiftBadgeLook &) const = default;
};
ShiftBadgeLook shiftBadgeLook(bool loading, bool open, const QString &shiftNo,
    const QString &langCode);

// The entries of the shift menu, in order. Cash in/out is there for every role, offered only
// to one that may move cash (`mayMoveCash`), as on the staff page.
enum class ShiftMenuAction { xReport, cash, closeShift, profile };
struct ShiftMenuEntry {
    ShiftMenuAction action;
    QString icon;
    QString label;
    bool enabled = true;
};
QList<ShiftMenuEntry> shiftMenuEntries(const QString &langCode, bool mayMoveCash);

} // namespace quorvale
