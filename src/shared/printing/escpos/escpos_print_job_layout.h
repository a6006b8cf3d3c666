#pragma once

#include "shared/printing/document/escpos_printer_document.h"
#include "shared/printing/escpos/escpos_printer_text_codec.h"
#include "shared/printing/printer_text_chars.h"

#include <QStringList>

#include <functional>

namespace quorvale {

// Lays text out in fixed character columns, East-Asian wide characters taking two.
class ESCPOSPrintJobLayout
{
public:
    // 48 on paper wider than 58 mm, else 32.
    static int charactersPerLine(int paperWidthMm) { return paperWidthMm > 58 ? 48 : 32; }
    static int displayWidth(QStringView text) { return ESCPOSPrinterTextCodec::displayWidth(text); }
    static int fontWidthMultiplier(ESCPOSFontSize size) { return escposFontSizeWidthFactor(size); }

    // Hard wrap: cuts wherever a line is full; nothing is trimmed; every line holds at least
    // one character. The empty text gives one empty line.
    static QStringList wrapDisplay(QStringView text, int width);
    static QStringList wrap(QStringView text, int width) { return wrapDisplay(text, width); }
    // Word wrap: breaks at ASCII spaces, cuts words longer than the width, trims. The empty
    // text gives one empty line, a blank one none.
    static QStringList wrapDisplayWords(QStringView text, int width);

    static QString padDisplay(QStringView text, int width, ESCPOSAlign align);
    static QStringList keyValueLines(QStringView key, QStringView value, int width);
    static QStringList columnLines(const QList<ESCPOSDocumentColumn> &columns, int width);
    static int detailIndentWidth(const ESCPOSDocumentBlock &block, int width);
    static QStringList detailLines(const ESCPOSDocumentBlock &block, QStringView detail,
                                   int width);

    // The same lines handed one by one to `onLine`, each valid only during the call: the
    // encoder writes them out without building a list.
    using LineSink = std::function<void(QStringView)>;
    static void forEachKeyValueLine(QStringView key, QStringView value, int width,
                                    const LineSink &onLine);
    static void forEachColumnLine(const QList<ESCPOSDocumentColumn> &columns, int width,
                                  const LineSink &onLine);
    static void forEachDetailLine(const ESCPOSDocumentBlock &block, QStringView detail,
                                  int width, const LineSink &onLine);

    // The lines of the two wraps handed one by one to `onLine` as views into `text`, which is
    // what the encoder uses to avoid copying.
    template<typename OnLine>
    static void forEachHardWrappedLine(QStringView text, int width, OnLine &&onLine);
    template<typename OnLine>
    static void forEachWordWrappedLine(QStringView text, int width, OnLine &&onLine);
};

template<typename OnLine>
void ESCPOSPrintJobLayout::forEachHardWrappedLine(QStringView text, int width, OnLine &&onLine)
{
    if (text.isEmpty()) {
        onLine(text);
        return;
    }
    qsizetype lineStart = 0;
    int lineWidth = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype charStart = pos;
        const int charWidth = ESCPOSPrinterTextCodec::runeDisplayWidth(nextPrinterChar(text, pos));
        if (charStart > lineStart && lineWidth + charWidth > width) {
            onLine(text.sliced(lineStart, charStart - lineStart));
            lineStart = charStart;
            lineWidth = 0;
        }
        lineWidth += charWidth;
    }
    onLine(text.sliced(lineStart));
}

template<typename OnLine>
void ESCPOSPrintJobLayout::forEachWordWrappedLine(QStringView text, int width, OnLine &&onLine)
{
    if (text.isEmpty() || width < 1) {
        onLine(text);
        return;
    }
    QStringView rest = trimmedPrinterText(text);
    for (;;) {
        // How much of the rest fits, and the last ASCII space inside that part.
        qsizetype fitEnd = 0;
        qsizetype fitCount = 0;
        qsizetype lastSpace = -1;
        qsizetype lastSpaceIndex = -1;
        int used = 0;
        bool fitsWhole = true;
        qsizetype pos = 0;
        while (pos < rest.size()) {
            const qsizetype charStart = pos;
            const char32_t c = nextPrinterChar(rest, pos);
            used += ESCPOSPrinterTextCodec::runeDisplayWidth(c);
            if (used > width) {
                fitsWhole = false;
                break;
            }
            if (c == u' ') {
                lastSpace = charStart;
                lastSpaceIndex = fitCount;
            }
            fitEnd = pos;
            ++fitCount;
        }
        if (fitsWhole) {
            if (!rest.isEmpty())
                onLine(rest);
            return;
        }
        QStringView line;
        if (lastSpaceIndex >= 1) {
            line = rest.first(lastSpace);
            rest = rest.sliced(lastSpace + 1);
        } else {
            qsizetype cut = fitEnd;
            if (fitCount == 0) {
                cut = 0;
                nextPrinterChar(rest, cut);
            }
            line = rest.first(cut);
            rest = rest.sliced(cut);
        }
        onLine(printerTextWithoutTrailingSpace(line));
        rest = printerTextWithoutLeadingSpace(rest);
    }
}

} // namespace quorvale
