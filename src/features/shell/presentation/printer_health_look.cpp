/*
 * Turns printer health into what the shell shows: one alert level is derived from the state, and
 * the colour and the alert wording follow from it. printerAlertText works the level out itself
 * while printerAlertColor is handed one, so a caller must use the same state for both if they are
 * to agree. The other functions keep no state and only format a time, a count or a fixed text.
 */
#include "features/shell/presentation/printer_health_look.h"

#include "features/shell/presentation/shell_palette.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

namespace {

QString stamp(const std::optional<QDateTime> &at, const QTimeZone &zone)
{
    // A missing or invalid time becomes a dash, so the line built around it stays complete.
    if (!at || !at->isValid())
        return QStringLiteral("—");
    // Converted before formatting because the text names no zone: 08:05 UTC reads 09:05 in a zone
    // one hour ahead.
    return at->toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

PrinterAlertLevel printerAlertLevel(const POSPrinterHealthState &state)
{
    // An empty list settles the level at once, so a failed print only counts while some printer is
    // unreachable.
    if (state.unreachable().isEmpty())
        return PrinterAlertLevel::none;
    // One failed print is enough: with one of three printers unreachable, failed checks alone give
    // issue, a failed print gives unavailable.
    if (state.allUnavailable() || state.hasActualPrintFailure())
        return PrinterAlertLevel::unavailable;
    return PrinterAlertLevel::issue;
}

QColor printerAlertColor(PrinterAlertLevel level)
{
    switch (level) {
    case PrinterAlertLevel::issue:
        return ShellPalette::printerIssue();
    case PrinterAlertLevel::unavailable:
        return ShellPalette::printerUnavailable();
    case PrinterAlertLevel::none:
        break;
    }
    return Qt::transparent;
}

QString printerAlertText(const QString &langCode, const POSPrinterHealthState &state)
{
    switch (printerAlertLevel(state)) {
    case PrinterAlertLevel::issue:
        // The count comes first in all the languages, which is why each variant starts with a
        // space: 1 gives "1 printer issue".
        return QString::number(state.unreachable().size())
            + posAdhocTextForLang(langCode, QStringLiteral(" printer issue"),
                                  QStringLiteral(" impresora con problemas"),
                                  QStringLiteral(" 台打印机异常"), QStringLiteral(" 台印表機異常"));
    case PrinterAlertLevel::unavailable:
        return posAdhocTextForLang(langCode, QStringLiteral("Printing unavailable"),
                                   QStringLiteral("Impresión no disponible"),
                                   QStringLiteral("打印不可用"), QStringLiteral("列印無法使用"));
    case PrinterAlertLevel::none:
        break;
    }
    return {};
}

QString printerLastCheckedText(const QString &langCode, const POSPrinterHealthEntry &entry,
                               const QTimeZone &zone)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Last check: "),
                               QStringLiteral("Última comprobación: "),
                               QStringLiteral("最后检测："), QStringLiteral("最後檢測："))
        + stamp(entry.lastCheckedAt, zone)
        + posAdhocTextForLang(langCode, QStringLiteral(" · Last successful: "),
                              QStringLiteral(" · Última correcta: "),
                              QStringLiteral(" · 最后正常："), QStringLiteral(" · 最後正常："))
        + stamp(entry.lastSuccessAt, zone);
}

QString navigationCountText(int count)
{
    // 99 still shows as "99", 100 becomes "99+", and a negative count shows as "0".
    return count >= 100 ? QStringLiteral("99+") : QString::number(qMax(0, count));
}

// This text and those below are looked up anew on each call, so a caller that keeps one must ask
// again after a language change.
QString PrinterHealthTexts::dialogTitle(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Printer connection issue"),
                               QStringLiteral("Problema de conexión de impresora"),
                               QStringLiteral("打印机连接异常"), QStringLiteral("印表機連線異常"));
}

QString PrinterHealthTexts::retryCheck(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Retry check"),
                               QStringLiteral("Volver a comprobar"), QStringLiteral("重新检测"),
                               QStringLiteral("重新檢測"));
}

QString PrinterHealthTexts::printTestPage(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Print test page"),
                               QStringLiteral("Imprimir prueba"), QStringLiteral("打印测试页"),
                               QStringLiteral("列印測試頁"));
}

QString PrinterHealthTexts::printerSettings(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Printer settings"),
                               QStringLiteral("Configurar impresoras"),
                               QStringLiteral("打印机设置"), QStringLiteral("印表機設定"));
}

QString PrinterHealthTexts::testPageSent(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("Test page sent."),
                               QStringLiteral("Página de prueba enviada."),
                               QStringLiteral("测试页已发送。"), QStringLiteral("測試頁已傳送。"));
}

QString PrinterHealthTexts::view(const QString &langCode)
{
    return posAdhocTextForLang(langCode, QStringLiteral("View"), QStringLiteral("Ver"),
                               QStringLiteral("查看"), QStringLiteral("查看"));
}

} // namespace quorvale
