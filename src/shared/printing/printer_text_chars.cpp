/*
 * Trims by moving the ends of a view inwards, without copying, so a result is valid only while the
 * caller's text lives. A text of white space alone gives an empty view.
 */
#include "shared/printing/printer_text_chars.h"

namespace quorvale {

QStringView printerTextWithoutTrailingSpace(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isPrinterWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.first(end);
}

QStringView printerTextWithoutLeadingSpace(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isPrinterWhiteSpace(text[start].unicode()))
        ++start;
    return text.sliced(start);
}

QStringView trimmedPrinterText(QStringView text)
{
    return printerTextWithoutLeadingSpace(printerTextWithoutTrailingSpace(text));
}

} // namespace quorvale
