/*
 * Writes a printer document as one ESC/POS byte stream. encodeDocument resets the printer, lets a
 * StreamWriter append either the document's blocks or its flat title, lines and footer, then feeds
 * and cuts. Layout breaks text into lines for the paper's column count, and the text codec turns
 * each line into printer bytes. The canEncode methods ask that codec beforehand whether the text
 * can be printed that way. structuredLegacyDocument rebuilds a flat document as blocks, in the
 * order the flat route prints it.
 */
#include "shared/printing/escpos/escpos_print_job_encoder.h"

#include "shared/printing/escpos/escpos_print_job_layout.h"
#include "shared/printing/escpos/escpos_printer_text_codec.h"

#include <QDateTime>

#include <algorithm>

namespace quorvale {

namespace {

using Layout = ESCPOSPrintJobLayout;

// Version 40 capacities at error correction level L.
constexpr int qrNumericCapacity = 7089;
constexpr int qrAlphanumericCapacity = 4296;
constexpr int qrByteCapacity = 2953;

// Collects the bytes of one job. Whatever changes alignment, emphasis or size puts it back to
// left, plain and normal when done, and the block types that don't set one of these rely on that.
// A new block type has to do the same.
class StreamWriter
{
public:
    explicit StreamWriter(int paperWidthMm)
        : m_charactersPerLine(Layout::charactersPerLine(paperWidthMm))
    {
        m_out.reserve(4096);
    }

    // Moves the buffer out, so it belongs at the very end of a writer's use.
    QByteArray take() { return std::move(m_out); }

    // A view made from a plain literal ends at its first zero byte, so commands that contain one
    // are passed with their length spelled out.
    void command(QByteArrayView bytes) { m_out.append(bytes); }
    void command(char a, char b, char c)
    {
        const char bytes[3] = {a, b, c};
        m_out.append(bytes, 3);
    }
    void align(ESCPOSAlign align) { command('\x1b', 'a', char(escposAlignValue(align))); }
    // The three-character overload carries the zero of "off" as a real byte.
    void emphasis(bool on) { command('\x1b', 'E', on ? '\x01' : '\x00'); }
    void font(ESCPOSFontSize size) { m_out.append(escposFontSizeBytes(size)); }

    // The line feed prints the line, so the next command meets an empty line. Alignment commands
    // need that, since they take effect at the start of a line.
    void textLine(QStringView text)
    {
        ESCPOSPrinterTextCodec::appendPrinterText(m_out, text);
        m_out.append('\n');
    }
    // Captures this writer, so the sink must not outlive it.
    Layout::LineSink lineOut()
    {
        return [this](QStringView line) { textLine(line); };
    }
    // Counted in normal-width characters, so it fits the paper while the normal size is in force.
    void rule(char16_t character) { textLine(QString(m_charactersPerLine, character)); }

    int charactersPerLine() const { return m_charactersPerLine; }
    // Wider characters leave fewer columns: with a multiplier of 2, a line of 48 holds 24.
    int columnsFor(ESCPOSFontSize size) const
    {
        return m_charactersPerLine / Layout::fontWidthMultiplier(size);
    }

    void legacyBody(const ESCPOSPrinterDocument &document);
    void block(const ESCPOSDocumentBlock &block);

private:
    void wordWrapped(QStringView text, int width)
    {
        Layout::forEachWordWrappedLine(text, width, [this](QStringView line) { textLine(line); });
    }
    void hardWrapped(QStringView text, int width)
    {
        Layout::forEachHardWrappedLine(text, width, [this](QStringView line) { textLine(line); });
    }
    void textBlock(QStringView text, ESCPOSAlign align, ESCPOSFontSize size, bool bold);
    void qr(const QString &data);
    void raster(const ESCPOSRasterImage &image, ESCPOSAlign align);

    QByteArray m_out;
    int m_charactersPerLine;
};

// The layout of a document without blocks. structuredLegacyDocument follows the same order, so a
// change here usually needs one there.
void StreamWriter::legacyBody(const ESCPOSPrinterDocument &document)
{
    align(document.titleAlign);
    emphasis(true);
    font(document.fontSize);
    wordWrapped(document.title, columnsFor(document.fontSize));
    // Size and emphasis go back before the subtitle, which is wrapped for the full normal width;
    // the title's alignment still holds for it.
    font(ESCPOSFontSize::normal);
    emphasis(false);
    if (!trimmedPrinterText(document.subtitle).isEmpty())
        wordWrapped(document.subtitle, m_charactersPerLine);
    align(ESCPOSAlign::left);
    rule(u'-');
    // Trailing space is taken off first, so it doesn't count towards the width.
    for (const QString &line : document.lines)
        hardWrapped(printerTextWithoutTrailingSpace(line), m_charactersPerLine);
    rule(u'-');
    // A footer of nothing but white space counts as none.
    const QStringView footer = trimmedPrinterText(document.footer);
    if (!footer.isEmpty()) {
        align(ESCPOSAlign::center);
        hardWrapped(footer, m_charactersPerLine);
        align(ESCPOSAlign::left);
    }
}

void StreamWriter::textBlock(QStringView text, ESCPOSAlign blockAlign, ESCPOSFontSize size,
                             bool bold)
{
    align(blockAlign);
    emphasis(bold);
    font(size);
    wordWrapped(text, columnsFor(size));
    font(ESCPOSFontSize::normal);
    emphasis(false);
    align(ESCPOSAlign::left);
}

// Picks the output by the block's type. An unknown type, a qr block without data, and an image
// with neither raster nor text write nothing.
void StreamWriter::block(const ESCPOSDocumentBlock &block)
{
    // Compared as UTF-16, which rejects most types on their length alone.
    const QStringView type = block.type;
    if (type == u"text") {
        textBlock(block.text, block.align, block.size, block.bold);
    } else if (type == u"key_value") {
        // No alignment is set: the pair fills the whole line from the left, as wide as the block's
        // size allows.
        emphasis(block.bold);
        font(block.size);
        Layout::forEachKeyValueLine(block.left, block.right, columnsFor(block.size), lineOut());
        font(ESCPOSFontSize::normal);
        emphasis(false);
    } else if (type == u"columns" || type == u"item") {
        const int columns = columnsFor(block.size);
        emphasis(block.bold);
        font(block.size);
        Layout::forEachColumnLine(block.columns, columns, lineOut());
        // Details come before the reset below, so they share the size and emphasis of the columns
        // above them.
        for (const QString &detail : block.details)
            Layout::forEachDetailLine(block, detail, columns, lineOut());
        font(ESCPOSFontSize::normal);
        emphasis(false);
    } else if (type == u"separator") {
        // The block's text is the style here, not something to print; anything but "solid", even
        // nothing, gives dashes.
        rule(block.text == QLatin1String("solid") ? u'=' : u'-');
    } else if (type == u"qr") {
        if (!block.data.isEmpty())
            qr(block.data);
    } else if (type == u"image") {
        if (block.raster) {
            raster(*block.raster, block.align);
        } else if (!block.text.isEmpty()) {
            // Without a raster the image's text is printed in its place, in bold.
            align(block.align);
            emphasis(true);
            textLine(block.text);
            emphasis(false);
            align(ESCPOSAlign::left);
        }
    }
}

void StreamWriter::qr(const QString &data)
{
    // Measured in UTF-8 bytes, as that is what is sent; a character outside ASCII takes two or
    // more.
    const QByteArray bytes = data.toUtf8();
    if (bytes.size() > ESCPOSPrintJobEncoder::qrCapacityBytes(bytes)) {
        // No symbol holds it, and the store command's length would be misread (or wrap and
        // turn the rest into commands): print the content as text in the symbol's place.
        textBlock(data, ESCPOSAlign::center, ESCPOSFontSize::normal, false);
        return;
    }
    // The length also counts the three bytes that follow it in `store`, ahead of the data. It is
    // sent low byte first: 300 bytes of data give 303, sent as 47 and 1 (47 + 256).
    const int length = int(bytes.size()) + 3;
    command("\x1b\x61\x01");
    // The settings go before the store command, and the print command comes last because it prints
    // what has been stored.
    command(QByteArrayView("\x1d\x28\x6b\x04\x00\x31\x41\x32\x00", 9));
    command(QByteArrayView("\x1d\x28\x6b\x03\x00\x31\x43\x05", 8));
    const char store[8] = {'\x1d', '\x28', '\x6b', char(length % 256), char((length / 256) % 256),
                           '\x31', '\x50', '\x30'};
    m_out.append(store, 8);
    m_out.append(bytes);
    command(QByteArrayView("\x1d\x28\x6b\x03\x00\x31\x51\x30", 8));
    // Ends the symbol's line, so the alignment that follows acts at the start of a new one.
    textLine(QStringView());
    align(ESCPOSAlign::left);
}

void StreamWriter::raster(const ESCPOSRasterImage &image, ESCPOSAlign rasterAlign)
{
    // The width is sent in bytes and the height in rows, each low byte first in two bytes, so
    // neither may exceed 65535. A height of 300 goes out as 44 and 1. The printer takes x * y
    // bytes after the header as the image, so image.bytes must hold that many; otherwise commands
    // are read as dots or dots as text.
    const int x = image.bytesPerRow();
    const int y = image.height;
    align(rasterAlign);
    const char header[8] = {'\x1d', '\x76', '\x30', '\x00',           char(x % 256),
                            char((x / 256) % 256), char(y % 256), char((y / 256) % 256)};
    m_out.append(header, 8);
    m_out.append(image.bytes);
    textLine(QStringView());
    align(ESCPOSAlign::left);
}

// The 45 characters of QR alphanumeric mode. Lower-case letters are not among them, so a single
// one moves the data to byte mode.
bool isQrAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' || c == '%'
        || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':';
}

ESCPOSDocumentBlock textBlockOf(QString text, ESCPOSAlign align, ESCPOSFontSize size, bool bold)
{
    return ESCPOSDocumentBlock{.type = QStringLiteral("text"),
                               .text = std::move(text),
                               .align = align,
                               .size = size,
                               .bold = bold};
}

} // namespace

QByteArray ESCPOSPrintJobEncoder::encodeDocument(const ESCPOSPrinterDocument &document,
                                                 int paperWidthMm) const
{
    StreamWriter writer(paperWidthMm);
    // The reset comes first: it clears what an earlier job left set, and would undo any setting
    // sent before it.
    writer.command("\x1b\x40");
    writer.command(QByteArrayView("\x1c\x2e\x1b\x74\x00", 5));
    if (document.isStructured()) {
        for (const ESCPOSDocumentBlock &block : document.blocks)
            writer.block(block);
    } else {
        writer.legacyBody(document);
    }
    // Two empty lines move the paper on before the cut, which has to come last.
    writer.textLine(QStringView());
    writer.textLine(QStringView());
    writer.command("\x1c\x2e");
    writer.command(QByteArrayView("\x1d\x56\x42\x00", 4));
    return writer.take();
}

// Follows the choice encodeDocument makes: with blocks the flat fields aren't printed, so they
// aren't asked about.
bool ESCPOSPrintJobEncoder::canEncodeDocumentNatively(const ESCPOSPrinterDocument &document) const
{
    if (document.isStructured()) {
        return std::all_of(
            document.blocks.cbegin(), document.blocks.cend(),
            [this](const ESCPOSDocumentBlock &block) { return canEncodeBlockNatively(block); });
    }
    return canEncodeTextNatively(document.title) && canEncodeTextNatively(document.subtitle)
        && std::all_of(document.lines.cbegin(), document.lines.cend(),
                       [this](const QString &line) { return canEncodeTextNatively(line); })
        && canEncodeTextNatively(document.footer);
}

// Looks at these fields whatever the block's type, so text that the type doesn't print can also
// make the answer false.
bool ESCPOSPrintJobEncoder::canEncodeBlockNatively(const ESCPOSDocumentBlock &block) const
{
    return canEncodeTextNatively(block.text) && canEncodeTextNatively(block.left)
        && canEncodeTextNatively(block.right)
        && std::all_of(
            block.columns.cbegin(), block.columns.cend(),
            [this](const ESCPOSDocumentColumn &column) { return canEncodeTextNatively(column.text); })
        && std::all_of(block.details.cbegin(), block.details.cend(),
                       [this](const QString &detail) { return canEncodeTextNatively(detail); });
}

bool ESCPOSPrintJobEncoder::canEncodeTextNatively(QStringView text) const
{
    return ESCPOSPrinterTextCodec::canEncodePrinterText(text);
}

// Gives the flat fields the look legacyBody gives them: bold title, subtitle in the title's
// alignment, lines between two rules, centred footer. The lines become text blocks, though, which
// block() wraps by words, while legacyBody hard-wraps them.
ESCPOSPrinterDocument ESCPOSPrintJobEncoder::structuredLegacyDocument(
    const ESCPOSPrinterDocument &document) const
{
    if (document.isStructured())
        return document;
    QList<ESCPOSDocumentBlock> blocks;
    blocks.append(textBlockOf(document.title, document.titleAlign, document.fontSize, true));
    const QStringView subtitle = trimmedPrinterText(document.subtitle);
    if (!subtitle.isEmpty()) {
        blocks.append(textBlockOf(subtitle.toString(), document.titleAlign,
                                  ESCPOSFontSize::normal, false));
    }
    blocks.append(ESCPOSDocumentBlock::dashedSeparator());
    for (const QString &line : document.lines)
        blocks.append(textBlockOf(line, ESCPOSAlign::left, ESCPOSFontSize::normal, false));
    blocks.append(ESCPOSDocumentBlock::dashedSeparator());
    const QStringView footer = trimmedPrinterText(document.footer);
    if (!footer.isEmpty()) {
        blocks.append(textBlockOf(footer.toString(), ESCPOSAlign::center, ESCPOSFontSize::normal,
                                  false));
    }
    return document.withBlocks(std::move(blocks));
}

ESCPOSPrinterDocument ESCPOSPrintJobEncoder::testPageDocument(int paperWidthMm,
                                                              const QString &terminalName) const
{
    // Narrows any width to the two named on the page: 72 counts as 80, and 58 or less as 58. The
    // column count printed is the one for that width.
    const int paper = paperWidthMm > 58 ? 80 : 58;
    ESCPOSPrinterDocument document;
    document.title = QStringLiteral("Quorvale POS");
    document.subtitle = QStringLiteral("Printer test");
    document.titleAlign = ESCPOSAlign::center;
    document.fontSize = ESCPOSFontSize::normal;
    document.lines = {
        QLatin1String("Terminal: ") + terminalName,
        QLatin1String("Time: ") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
        QStringLiteral("Paper: %1mm / %2 cols")
            .arg(paper)
            .arg(ESCPOSPrintJobLayout::charactersPerLine(paper)),
        QStringLiteral("If you can read this ticket, the network printer is connected."),
    };
    return document;
}

// Gives the limit of the densest mode that fits all the data: "12345" gets 7089, "AB-1" 4296 and
// "ab" 2953. In the two denser modes a character is one byte, so their capacities can be compared
// with a byte count.
int ESCPOSPrintJobEncoder::qrCapacityBytes(QByteArrayView data)
{
    bool numeric = true;
    bool alphanumeric = true;
    for (char c : data) {
        // Once false, a flag stays false. Empty data leaves both true and counts as numeric.
        numeric = numeric && c >= '0' && c <= '9';
        alphanumeric = alphanumeric && isQrAlphanumeric(c);
    }
    if (numeric)
        return qrNumericCapacity;
    return alphanumeric ? qrAlphanumericCapacity : qrByteCapacity;
}

} // namespace quorvale
