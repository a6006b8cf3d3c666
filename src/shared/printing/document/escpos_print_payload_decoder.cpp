/*
 * Turns the JSON of a queued print job into a document the printer encoder can take. The payload
 * is parsed and unwrapped, the order reference fit for paper is worked out once, and both builders
 * receive it: the block builder runs first, and the older title-and-lines builder takes over when
 * it yields nothing. On the way, texts that look like internal order numbers are swapped for that
 * reference or dropped, and reason codes are dropped. Small lenient readers turn values of the
 * wrong kind into defaults instead of errors. No state is kept between calls apart from constant
 * tables built on first use.
 */
#include "shared/printing/document/escpos_print_payload_decoder.h"

#include "core/json_readers.h"
#include "shared/printing/document/print_payload_json.h"
#include "shared/printing/printer_text_chars.h"

#include <QCborArray>
#include <QSet>

#include <array>

#include <limits>

namespace quorvale {

namespace {

using Reference = std::optional<VisibleOrderReference>;

const QString &defaultTitle()
{
    // Built once and handed out by reference; the legacy ticket takes it when none of its title
    // keys holds usable text.
    static const QString title = QStringLiteral("Quorvale ticket");
    return title;
}

// Labels under which tickets show the order number, in every language the service prints.
const QSet<QString> &orderLabels()
{
    // Entries must be lower case and without a closing colon, because isLegacyOrderLabel lowers
    // its input and cuts one colon before the lookup. An entry written as "Order" or "order:"
    // would not be found. A closing full stop belongs to the label and must be kept.
    static const QSet<QString> labels{
        QStringLiteral("store order no."), QStringLiteral("order"), QStringLiteral("pedido"),
        QStringLiteral("n.º pedido local"), QStringLiteral("n.º do pedido local"),
        QStringLiteral("núm. comanda local"), QStringLiteral("comanda"),
        QStringLiteral("n° de commande locale"), QStringLiteral("commande"),
        QStringLiteral("filial-bestellnr."), QStringLiteral("bestellung"),
        QStringLiteral("n. ordine locale"), QStringLiteral("ordine"),
        QStringLiteral("vestigingsbestelnr."), QStringLiteral("nr. comandă locală"),
        QStringLiteral("comandă"), QStringLiteral("nr zamówienia lokalu"),
        QStringLiteral("zamówienie"), QStringLiteral("číslo objednávky provozovny"),
        QStringLiteral("objednávka"), QStringLiteral("butiksordrenr."),
        QStringLiteral("butikkordrenr."), QStringLiteral("bestilling"),
        QStringLiteral("butiksordernr."), QStringLiteral("beställning"),
        QStringLiteral("toimipaikan tilausnumero"), QStringLiteral("tilaus"),
        QStringLiteral("αρ. παραγγελίας καταστήματος"), QStringLiteral("παραγγελία"),
        QStringLiteral("номер заказа заведения"), QStringLiteral("заказ"),
        QStringLiteral("номер замовлення закладу"), QStringLiteral("замовлення"),
        QStringLiteral("işletme sipariş no."), QStringLiteral("sipariş"),
        QStringLiteral("رقم طلب المتجر"), QStringLiteral("الطلب"),
        QStringLiteral("स्टोर ऑर्डर संख्या"), QStringLiteral("ऑर्डर"),
        QStringLiteral("เลขที่คำสั่งซื้อหน้าร้าน"), QStringLiteral("คำสั่งซื้อ"),
        QStringLiteral("店内注文番号"), QStringLiteral("注文"), QStringLiteral("매장 주문 번호"),
        QStringLiteral("주문"), QStringLiteral("店内单号"), QStringLiteral("订单"),
        QStringLiteral("店內單號"), QStringLiteral("訂單"),
    };
    return labels;
}

bool isColon(QChar c)
{
    // U+FF1A is the full-width colon used in Chinese and Japanese text, so labels in those
    // languages split in the same way as "order:".
    return c == u':' || c == u'\uFF1A';
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts; an internal number is made of
    // 0 to 9 alone.
    return c >= u'0' && c <= u'9';
}

qsizetype skipPatternSpace(QStringView text, qsizetype pos)
{
    // The result may equal text.size(), so callers check the bound before they read a character
    // there.
    while (pos < text.size() && isPatternWhiteSpace(text[pos].unicode()))
        ++pos;
    return pos;
}

// The whole text is "#123" or "#1, #2, ...": what the service uses as its internal order
// numbers. Every character involved is below the surrogates, so UTF-16 units are exact.
bool matchesInternalOrderNumbers(QStringView text)
{
    qsizetype pos = 0;
    // Consumes one "#digits" group and moves pos past it. A "#" with no digit after it fails,
    // since pos then still equals digits.
    const auto number = [&] {
        if (pos >= text.size() || text[pos] != u'#')
            return false;
        const qsizetype digits = ++pos;
        while (pos < text.size() && isAsciiDigit(text[pos]))
            ++pos;
        return pos > digits;
    };
    if (!number())
        return false;
    // For "#1, #2" the first group ends at 2, the comma is found there, the space moves pos to 4
    // and the second group ends at 6, the end. A trailing comma fails for want of a group, and
    // trailing white space fails for want of a comma, so callers pass trimmed text.
    while (pos < text.size()) {
        pos = skipPatternSpace(text, pos);
        if (pos >= text.size() || text[pos] != u',')
            return false;
        pos = skipPatternSpace(text, pos + 1);
        if (!number())
            return false;
    }
    return true;
}

// "<label> : #12, #13" where the label is an order label. Internal numbers hold no colon, so
// only the last colon can start them; the label is what precedes it without trailing white
// space and must stay on one line.
bool isOrderLabelLine(QStringView text)
{
    // With "Order: #12" the scan from the end stops at 5, "#12" passes as the number part and
    // "Order" remains as the label. Text without a colon ends the scan at -1 and is refused before
    // any slicing.
    qsizetype colon = text.size() - 1;
    while (colon >= 0 && !isColon(text[colon]))
        --colon;
    if (colon < 0 || !matchesInternalOrderNumbers(text.sliced(skipPatternSpace(text, colon + 1))))
        return false;
    qsizetype labelEnd = colon;
    while (labelEnd > 0 && isPatternWhiteSpace(text[labelEnd - 1].unicode()))
        --labelEnd;
    const QStringView label = text.first(labelEnd);
    for (QChar c : label) {
        if (isPatternLineTerminator(c.unicode()))
            return false;
    }
    return ESCPOSPrintPayloadDecoder::isLegacyOrderLabel(label);
}

QString referenceLine(const Reference &reference)
{
    // An empty result tells the caller to leave the line out.
    return reference ? reference->line() : QString();
}

using Value = PrintPayloadJsonValue;

template<typename V>
bool isNullish(const V &value)
{
    // A key that is missing and a key written as null are treated alike.
    return value.isNull() || value.isUndefined();
}

template<typename V>
bool isNumber(const V &value)
{
    // Integers and real numbers are separate kinds of value here, so both have to be asked for.
    return value.isInteger() || value.isDouble();
}

QString trimmedText(const QCborValue &value)
{
    return trimmedPrinterString(value.toString());
}

// Read in place: only the trimmed text is copied.
QString trimmedText(const Value &value)
{
    return trimmedPrinterString(value.stringView());
}

// The first of the keys whose value is present and not null.
Value firstPresent(const Value &map, std::initializer_list<QStringView> keys)
{
    // {"quantity": null, "qty": 2} gives 2. A value of an unsuitable kind, or an empty text or
    // array, still counts as present and ends the search.
    for (QStringView key : keys) {
        const Value value = map.value(key);
        if (!isNullish(value))
            return value;
    }
    return Value();
}

int saturatedInt(qint64 value)
{
    // The clamp is done in 64 bits before the cast, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return int(qBound(qint64(std::numeric_limits<int>::min()), value,
                      qint64(std::numeric_limits<int>::max())));
}

// The values of `keys` in one pass over the object's members: a block reads a dozen keys, and
// looking each up would walk the members a dozen times. A repeated key keeps its last value.
template<std::size_t N>
std::array<Value, N> membersOf(const Value &object, const std::array<QStringView, N> &keys)
{
    // Keys that do not occur keep a default-made value, which the readers turn into their own
    // defaults.
    std::array<Value, N> values;
    for (const Value member : object.toMap()) {
        const QStringView key = member.key();
        for (std::size_t i = 0; i < N; ++i) {
            if (key == keys[i]) {
                // A member fills the first matching slot only, so the keys in the list must differ
                // from each other.
                values[i] = member;
                break;
            }
        }
    }
    return values;
}

ESCPOSDocumentColumn columnFrom(const Value &object)
{
    using Decoder = ESCPOSPrintPayloadDecoder;
    // The names are bound by position: their order must match the key list, and a new key has to
    // be added in both places and in the count.
    const auto [text, width, align, bold] = membersOf<4>(object, {u"text", u"width", u"align", u"bold"});
    // A column without "align" comes out centred, because the reader gives center for anything but
    // text, and not left as in the struct's own default. A width written as text, such as "50",
    // reads as 0.
    return ESCPOSDocumentColumn{
        .text = Decoder::textValue(text),
        .widthPercent = saturatedInt(Decoder::wholeNumber(width)),
        .align = escposAlignFromValue(align),
        .bold = Decoder::boolValue(bold),
    };
}

// A block's type. The types the encoder prints share one copy each instead of one per block.
QString blockType(const Value &value)
{
    static const std::array<QString, 7> known{
        QStringLiteral("text"),      QStringLiteral("key_value"), QStringLiteral("columns"),
        QStringLiteral("item"),      QStringLiteral("separator"), QStringLiteral("qr"),
        QStringLiteral("image"),
    };
    // Comparison is exact after trimming, so " text " becomes the shared "text", while "Text"
    // falls through, keeps its capital and is later not treated as a text block.
    if (value.isString()) {
        const QStringView type = trimmedPrinterText(value.stringView());
        for (const QString &name : known) {
            if (type == name)
                return name;
        }
    }
    return ESCPOSPrintPayloadDecoder::textValue(value);
}

ESCPOSDocumentBlock blockFrom(const Value &object)
{
    using Decoder = ESCPOSPrintPayloadDecoder;
    // Twelve names against twelve keys, matched by position alone; swapping two on one side would
    // silently put values into the wrong fields.
    const auto [type, text, left, right, columns, align, size, bold, details, data, imageUrl,
                imageWidthDots] =
        membersOf<12>(object, {u"type", u"text", u"left", u"right", u"columns", u"align",
                               u"size", u"bold", u"details", u"data", u"image_url",
                               u"image_width_dots"});
    ESCPOSDocumentBlock block;
    block.type = blockType(type);
    block.text = Decoder::textValue(text);
    block.left = Decoder::textValue(left);
    block.right = Decoder::textValue(right);
    block.columns.reserve(columns.toArray().size());
    // Entries that are not objects are skipped, so the block can end up with fewer columns than
    // the array has elements.
    for (const Value column : columns.toArray()) {
        if (column.isMap())
            block.columns.append(columnFrom(column));
    }
    block.align = escposAlignFromValue(align);
    block.size = escposFontSizeFromValue(size);
    block.bold = Decoder::boolValue(bold);
    block.details = Decoder::stringList(details);
    block.data = Decoder::textValue(data);
    block.imageUrl = Decoder::textValue(imageUrl);
    // 0 stands for "not given", which is also what a missing width or one written as text leads
    // to.
    block.imageWidthDots = saturatedInt(Decoder::wholeNumber(imageWidthDots));
    return block;
}

// The object under "payload" when there is one, else the whole object; undefined when the
// text is not an object.
Value payloadOf(const Value &root)
{
    if (!root.isMap())
        return Value();
    // Only one level is unwrapped. If "payload" holds something other than an object, the outer
    // object is used as it is.
    const Value inner = root.value(u"payload");
    return inner.isMap() ? inner : root;
}

} // namespace

ESCPOSPrinterDocument ESCPOSPrintPayloadDecoder::documentFromTask(const POSLocalQueueTask &task)
{
    // Text that cannot be parsed is not an error: the empty payload passes through the same steps
    // and ends as a legacy ticket with the default title and the job's entity id.
    const auto json = PrintPayloadJson::parse(task.payloadJson);
    const Value payload = json ? payloadOf(json->root()) : Value();
    // Worked out before either builder runs, from the payload and not from "document", so both
    // kinds of ticket show the same order number.
    const Reference reference = visibleOrderReference(payload);
    if (auto structured = structuredDocument(payload.value(u"document"), reference))
        return *structured;
    return legacyDocument(payload, reference, task.entityId);
}

QCborMap ESCPOSPrintPayloadDecoder::decodePayload(const QString &json)
{
    const auto parsed = PrintPayloadJson::parse(json);
    // Text that does not parse gives an empty map, so callers cannot tell it from an empty object.
    return parsed ? payloadOf(parsed->root()).toCborValue().toMap() : QCborMap();
}

template<typename Map>
std::optional<VisibleOrderReference> ESCPOSPrintPayloadDecoder::visibleOrderReference(
    const Map &payload)
{
    // The display number wins over "order_no", but a value like "#12" counts as internal and is
    // passed over as if it were missing. A plain 12 has no "#" and is accepted. With neither
    // usable there is no reference, and internal numbers are then removed instead of replaced.
    const auto display = firstText(payload, {QStringLiteral("display_number_text")});
    if (display && !isLegacyInternalOrderValue(*display))
        return VisibleOrderReference{QStringLiteral("Store order no."), *display};
    const auto orderNo = firstText(payload, {QStringLiteral("order_no")});
    if (orderNo && !isLegacyInternalOrderValue(*orderNo))
        return VisibleOrderReference{QStringLiteral("System order no."), *orderNo};
    return std::nullopt;
}

std::optional<ESCPOSPrinterDocument> ESCPOSPrintPayloadDecoder::structuredDocument(
    const Value &value, const Reference &reference)
{
    // Anything but an array under "blocks", including no "document" at all, sends the caller to
    // the legacy builder.
    const Value blocksValue = value.value(u"blocks");
    if (!blocksValue.isArray())
        return std::nullopt;
    QList<ESCPOSDocumentBlock> blocks;
    blocks.reserve(blocksValue.size());
    for (const Value element : blocksValue) {
        if (!element.isMap())
            continue;
        ESCPOSDocumentBlock block = blockFrom(element);
        if (block.type == u"key_value") {
            // The whole row goes, label included, since a label without its code would say
            // nothing.
            if (isInternalPrintReasonCode(block.right))
                continue;
            // Both halves must match: "Order" with "#12" is rewritten to the reference or dropped,
            // while "Table" with "#12" stays, because there the number does not stand for an
            // order.
            if (isLegacyOrderLabel(block.left) && isLegacyInternalOrderValue(block.right)) {
                if (!reference)
                    continue;
                block.left = reference->label;
                block.right = reference->value;
            }
        } else if (block.type == u"text") {
            // An empty result means that the line was removed, and a text block that was blank
            // from the start is dropped with it. Blocks of other types pass through unchanged.
            block.text = sanitizeLegacyOrderLine(block.text, reference);
            if (block.text.isEmpty())
                continue;
        }
        blocks.append(std::move(block));
    }
    // A document with an empty block list counts as a legacy one, and its title and lines would
    // all be blank here. Returning nothing lets the caller build those from the payload instead.
    if (blocks.isEmpty())
        return std::nullopt;
    return ESCPOSPrinterDocument{}.withBlocks(std::move(blocks));
}

ESCPOSPrinterDocument ESCPOSPrintPayloadDecoder::legacyDocument(const Value &payload,
                                                                const Reference &reference,
                                                                const QString &entityId)
{
    // Parsed JSON only ever has text keys.
    const Value config = payload.value(u"template_config").toMap();
    ESCPOSPrinterDocument document;
    // The keys are tried in this order and the first with non-blank text or a number wins.
    document.title = firstText(payload, {QStringLiteral("title"), QStringLiteral("ticket_title"),
                                         QStringLiteral("job_type"),
                                         QStringLiteral("print_job_no")})
                         .value_or(defaultTitle());

    // An explicit subtitle comes first, then the reference's value without its label, then the
    // table name.
    std::optional<QString> subtitle = firstText(payload, {QStringLiteral("subtitle")});
    if (!subtitle && reference)
        subtitle = reference->value;
    if (!subtitle)
        subtitle = firstText(payload, {QStringLiteral("table_name")});
    // A subtitle sent as "#12" is replaced by the reference's value, or left empty when there is
    // no reference.
    document.subtitle = sanitizeLegacyOrderValue(subtitle.value_or(QString()), reference);

    for (const QString &line : stringList(payload.value(QStringLiteral("lines")))) {
        QString sanitized = sanitizeLegacyOrderLine(line, reference);
        if (!sanitized.isEmpty())
            document.lines.append(std::move(sanitized));
    }
    // Items are used only when no line survived the filter above, so a ticket shows either its
    // lines or its items and not a mix of both.
    if (document.lines.isEmpty())
        document.lines = itemsAsLines(payload.value(QStringLiteral("items")));
    // Last resort for a payload with neither lines nor items. The parts that are known are added
    // one by one, and the print job line is added without a condition, so the list cannot stay
    // empty.
    if (document.lines.isEmpty()) {
        if (reference)
            document.lines.append(reference->line());
        const auto pickup = firstText(payload, {QStringLiteral("pickup_code")});
        if (pickup && !isLegacyInternalOrderValue(*pickup))
            document.lines.append(QLatin1String("Pickup code: ") + *pickup);
        const auto table =
            firstText(payload, {QStringLiteral("table_name"), QStringLiteral("table_code")});
        if (table)
            document.lines.append(QLatin1String("Table: ") + *table);
        const auto station = firstText(
            payload, {QStringLiteral("print_station_name"), QStringLiteral("station_name")});
        if (station)
            document.lines.append(QLatin1String("Station: ") + *station);
        document.lines.append(QLatin1String("Print job: ") + entityId);
    }

    document.titleAlign = escposAlignFromValue(config.value(u"title_align"));
    document.fontSize = escposFontSizeFromValue(config.value(u"font_size"));
    // A footer text alone is not enough; the flag must also read as true, and a missing flag reads
    // as false.
    if (boolValue(config.value(u"show_footer_note")))
        document.footer = textValue(config.value(u"footer_text"));
    return document;
}

QStringList ESCPOSPrintPayloadDecoder::itemsAsLines(const Value &value)
{
    // An item named "Tea" with quantity "2", option "Hot" and note "No sugar" gives "2x Tea", "  -
    // Hot" and "  * No sugar". Entries that are not objects add nothing.
    QStringList lines;
    for (const Value item : value.toArray()) {
        if (!item.isMap())
            continue;
        const Value name = firstPresent(item, {u"name", u"item_name", u"menu_item_name"});
        const Value quantityValue = firstPresent(item, {u"quantity", u"qty"});
        // Stays "1" when both quantity keys are missing or null. A quantity sent as text is taken
        // as written, without trimming.
        QString quantity = QStringLiteral("1");
        if (quantityValue.isString())
            quantity = quantityValue.toString();
        else if (!quantityValue.isUndefined())
            quantity = textValue(quantityValue);
        const Value parent = item.value(u"parent_order_item_id");
        // Only a number above 0 makes the item part of a combo; 0, null or an id written as text
        // leaves it at the top level.
        const bool child = isNumber(parent) && parent.toDouble() > 0;
        const QString group = textValue(item.value(u"combo_group_name"));

        if (name.isString()) {
            const QString trimmedName = trimmedText(name);
            if (!trimmedName.isEmpty()) {
                QString line;
                // A child in group "Drinks" prints as "  - Drinks: 1x Cola". The group name is
                // ignored for items that are not children.
                if (child) {
                    line = QStringLiteral("  - ");
                    if (!group.isEmpty())
                        line += group + QLatin1String(": ");
                }
                line += quantity + QLatin1String("x ") + trimmedName;
                lines.append(line);
            }
        }
        // Read outside the name check, so an item without a usable name still prints its options
        // and note. Those of a child go two spaces deeper to stay visibly below it.
        const Value chosen = firstPresent(item, {u"specs", u"options"});
        for (const QString &option : stringList(chosen))
            lines.append((child ? QLatin1String("    - ") : QLatin1String("  - ")) + option);
        const Value note = firstPresent(item, {u"note", u"kitchen_note"});
        if (note.isString()) {
            const QString trimmedNote = trimmedText(note);
            if (!trimmedNote.isEmpty())
                lines.append((child ? QLatin1String("    * ") : QLatin1String("  * "))
                             + trimmedNote);
        }
    }
    return lines;
}

QString ESCPOSPrintPayloadDecoder::sanitizeLegacyOrderLine(const QString &line,
                                                           const Reference &reference)
{
    // Trimming serves the tests only: a line that passes is returned with its own leading and
    // trailing white space, so indented text keeps its layout.
    const QStringView trimmed = trimmedPrinterText(line);
    if (isInternalPrintReasonLine(trimmed))
        return QString();
    // With the reference "Store order no." and "A7", both "#12" and "Order: #12" become "Store
    // order no.: A7". Without a reference they become empty, which callers take as a removed line.
    if (matchesInternalOrderNumbers(trimmed) || isOrderLabelLine(trimmed))
        return referenceLine(reference);
    return line;
}

QString ESCPOSPrintPayloadDecoder::sanitizeLegacyOrderValue(const QString &text,
                                                            const Reference &reference)
{
    // Works on a bare value, so the replacement carries no label, unlike in
    // sanitizeLegacyOrderLine.
    if (!isLegacyInternalOrderValue(text))
        return text;
    return reference ? reference->value : QString();
}

bool ESCPOSPrintPayloadDecoder::isLegacyInternalOrderValue(QStringView text)
{
    // The whole text must consist of such numbers: "#12, #13" is internal, "Table #12" is not.
    return matchesInternalOrderNumbers(trimmedPrinterText(text));
}

bool ESCPOSPrintPayloadDecoder::isLegacyOrderLabel(QStringView text)
{
    // "Order:" becomes "order" and is found. At most one closing colon is cut, of either kind.
    QString label = trimmedPrinterText(text).toString().toLower();
    if (!label.isEmpty() && isColon(label.back()))
        label.chop(1);
    return orderLabels().contains(label);
}

bool ESCPOSPrintPayloadDecoder::isInternalPrintReasonLine(QStringView text)
{
    if (isInternalPrintReasonCode(text))
        return true;
    // "<anything without a colon>: <code>", the code as the only word after the first colon.
    qsizetype colon = 0;
    // Takes the first colon, whereas isOrderLabelLine takes the last. "Reason: order_accepted"
    // matches; "Note: see order_accepted" does not, because more than one word follows the colon.
    while (colon < text.size() && !isColon(text[colon]))
        ++colon;
    // A line that starts with a colon has no label and does not match; a line without one leaves
    // nothing to examine.
    if (colon == 0 || colon == text.size())
        return false;
    const QStringView rest = text.sliced(colon + 1);
    qsizetype start = skipPatternSpace(rest, 0);
    qsizetype end = rest.size();
    while (end > start && isPatternWhiteSpace(rest[end - 1].unicode()))
        --end;
    const QStringView word = rest.sliced(start, end - start);
    for (QChar c : word) {
        if (isPatternWhiteSpace(c.unicode()))
            return false;
    }
    return !word.isEmpty() && isInternalPrintReasonCode(word);
}

bool ESCPOSPrintPayloadDecoder::isInternalPrintReasonCode(QStringView text)
{
    const QStringView code = trimmedPrinterText(text);
    // Case matters here, unlike for order labels, so "Order_Accepted" is ordinary text and gets
    // printed.
    return code == u"customer_order_create" || code == u"pos_order_create"
        || code == u"order_accepted" || code == u"customer_add_items";
}

template<typename Map>
std::optional<QString> ESCPOSPrintPayloadDecoder::firstText(const Map &payload,
                                                            const QStringList &keys)
{
    // Blank text, null, booleans and nested values move the search on to the next key, but a
    // number ends it at once, even 0.
    for (const QString &key : keys) {
        const auto value = payload.value(key);
        if (value.isString()) {
            QString text = trimmedText(value);
            if (!text.isEmpty())
                return text;
        } else if (isNumber(value)) {
            return printPayloadNumberText(value);
        }
    }
    return std::nullopt;
}

template<typename V>
QStringList ESCPOSPrintPayloadDecoder::stringList(const V &value)
{
    QStringList list;
    if (!value.isArray())
        return list;
    // Elements that are not text, numbers included, and blank ones are left out, so ["a", 1, " "]
    // gives just "a" and positions in the result need not match the array.
    for (const auto &element : value.toArray()) {
        if (!element.isString())
            continue;
        QString text = trimmedText(element);
        if (!text.isEmpty())
            list.append(std::move(text));
    }
    return list;
}

template<typename V>
QString ESCPOSPrintPayloadDecoder::textValue(const V &value)
{
    // Null, arrays, objects and missing values all end as empty text, so callers cannot tell them
    // from blank text.
    if (value.isString())
        return trimmedText(value);
    if (isNumber(value))
        return printPayloadNumberText(value);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

template<typename V>
bool ESCPOSPrintPayloadDecoder::boolValue(const V &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isInteger())
        return value.toInteger() != 0;
    if (value.isDouble())
        return value.toDouble() != 0; // NaN counts as not 0
    if (value.isString()) {
        // The number 2 counts as true, but the text "2" does not: of texts only "true", "1" and
        // "yes" do, in any case.
        const QString word = trimmedText(value).toLower();
        return word == QLatin1String("true") || word == QLatin1String("1")
            || word == QLatin1String("yes");
    }
    return false;
}

template<typename V>
qint64 ESCPOSPrintPayloadDecoder::wholeNumber(const V &value)
{
    // Returned directly, since a detour through double would lose digits above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (value.isInteger())
        return value.toInteger();
    // Texts of digits do not count; a real number outside the 64-bit range has no whole value.
    if (value.isDouble())
        return json::intValue(QJsonValue(value.toDouble())).value_or(0);
    return 0;
}

// The readers for both kinds of payload values.
#define POS_PRINT_PAYLOAD_READERS(MapType, ValueType)                                              \
    template std::optional<VisibleOrderReference>                                                  \
    ESCPOSPrintPayloadDecoder::visibleOrderReference(const MapType &);                             \
    template std::optional<QString> ESCPOSPrintPayloadDecoder::firstText(const MapType &,          \
                                                                         const QStringList &);     \
    template QStringList ESCPOSPrintPayloadDecoder::stringList(const ValueType &);                 \
    template QString ESCPOSPrintPayloadDecoder::textValue(const ValueType &);                      \
    template bool ESCPOSPrintPayloadDecoder::boolValue(const ValueType &);                         \
    template qint64 ESCPOSPrintPayloadDecoder::wholeNumber(const ValueType &);
// The template bodies live in this source file, so other files can link only to the versions
// instantiated here. A further kind of payload value needs its own line, and a new reader used
// elsewhere needs an entry in the macro.
POS_PRINT_PAYLOAD_READERS(QCborMap, QCborValue)
POS_PRINT_PAYLOAD_READERS(PrintPayloadJsonValue, PrintPayloadJsonValue)
#undef POS_PRINT_PAYLOAD_READERS

} // namespace quorvale
