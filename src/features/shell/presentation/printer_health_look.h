#pragma once

#include "shared/printing/health/pos_printer_health_state.h"

#include <QColor>
#include <QString>
#include <QTimeZone>

namespace quorvale {

// How the shell shows printer trouble: the top bar's indicator, the standing alert and the
// health dialog. Texts are in English, Spanish and Chinese, by the interface language.

// none: every printer answers. issue: some, not all, are unreachable after checks only.
// unavailable: all are unreachable, or one of them failed a real print.
enum class PrinterAlertLevel { none, issue, unavailable };

PrinterAlertLevel printerAlertLevel(const POSPrinterHealthState &state);
QColor printerAlertColor(PrinterAlertLevel level);
// "1 printer issue", "Printing unavailable"; empty while nothing is wrong.
QString printerAlertText(const QString &langCode, const POSPrinterHealthState &state);
// "Last check: 2024-03-07 09:05 · Last successful: —", in `zone`.
QString printerLastCheckedText(const QString &langCode, const POSPrinterHealthEntry &entry,
                               const QTimeZone &zone = QTimeZone::systemTimeZone());
// The digits of a count badge, "99+" from 100 on.
QString navigationCountText(int count);

// The fixed texts of the health dialog and the alert.
struct PrinterHealthTexts {
    static QString dialogTitle(const QString &langCode);
    static QString retryCheck(const QString &langCode);
    static QString printTestPage(const QString &langCode);
    static QString printerSettings(const QString &langCode);
    static QString testPageSent(const QString &langCode);
    static QString view(const QString &langCode);
};

} // namespace quorvale
