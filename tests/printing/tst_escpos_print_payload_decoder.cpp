/*
 * Checks how a print task's JSON text becomes a printer document, and how the JSON helpers read
 * and edit that text without reformatting it. Document tests go through decode(), which wraps the
 * JSON in a task and runs the whole decoder; the reader tests call its static functions directly
 * on parsed values. A document carries either structured blocks or the legacy title, subtitle and
 * lines, and the legacy form is used when no block survives. A slot ending in _data fills the
 * table for the slot of the same name, so column names and types must match its QFETCH calls. The
 * tests share no mutable state, so they don't depend on their order.
 */
#include "shared/printing/document/escpos_print_payload_decoder.h"
#include "shared/printing/document/print_payload_json.h"

#include <QCborArray>
#include <QTest>

using namespace quorvale;
using namespace Qt::StringLiterals;

namespace {

using Decoder = ESCPOSPrintPayloadDecoder;

// The entity id matters to the results: the decoder prints it as "Print job: 9001", so changing it
// here breaks the expected lines further down.
POSLocalQueueTask printTask(const QString &payloadJson)
{
    POSLocalQueueTask task;
    task.type = POSLocalQueueType::printJob;
    task.entityId = u"9001"_s;
    task.payloadJson = payloadJson;
    return task;
}

ESCPOSPrinterDocument decode(const QString &payloadJson)
{
    return Decoder::documentFromTask(printTask(payloadJson));
}

// Stands for what a payload with display_number_text A12 yields. The label holds no colon; the
// decoder adds ": " when it builds a whole line, giving "Store order no.: A12".
const VisibleOrderReference storeA12{u"Store order no."_s, u"A12"_s};

// JSON fixtures are written with single quotes, which no fixture text holds.
QString js(const char *utf8)
{
    // Escaped quotes work too: a written \'A\' turns into \"A\", which is a valid JSON escape.
    return QString::fromUtf8(utf8).replace(u'\'', u'"');
}

QCborValue parsed(const QString &json)
{
    // Text that fails to parse reaches the reader under test as a plain text value, so no empty
    // optional is ever dereferenced.
    return parsePrintPayloadJson(json).value_or(QCborValue(u"<invalid>"_s));
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data ones, so a helper belongs in the
// namespace above and not among these slots.
class TestEscPosPrintPayloadDecoder : public QObject
{
    Q_OBJECT
private slots:
    void payloadIsTheInnerObjectWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        // An inner "payload" replaces the outer object only when it is an object itself. The next
        // row has text there, so the outer title stays.
        QTest::newRow("inner object") << js("{'title':'outer','payload':{'title':'inner'}}")
                                      << u"inner"_s;
        QTest::newRow("inner text") << js("{'title':'outer','payload':'inner'}")
                                    << u"outer"_s;
        // Text that doesn't parse as one whole JSON object gives an empty payload, which shows up
        // here as the default title.
        QTest::newRow("not json") << u"{title: nope"_s << u"Quorvale ticket"_s;
        QTest::newRow("a list") << js("[{'title':'x'}]") << u"Quorvale ticket"_s;
        QTest::newRow("trailing garbage") << js("{'title':'x'} y") << u"Quorvale ticket"_s;
        QTest::newRow("repeated key keeps the last") << js("{'title':'a','title':'b'}")
                                                     << u"b"_s;
        // The escapes decode to Café "A"/ followed by a tab, and the tab is gone from the expected
        // title because titles are trimmed.
        QTest::newRow("escapes") << js("{'title':'Caf\\u00e9 \\'A\\'\\/\\t'}") << u"Café \"A\"/"_s;
    }

    void payloadIsTheInnerObjectWhenThereIsOne()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QCOMPARE(decode(json).title, title);
    }

    void brokenPayloadStillPrintsTheJob()
    {
        // The _s literal carries its length, so the leading NUL is part of the string and doesn't
        // cut it down to an empty one.
        const ESCPOSPrinterDocument document = decode(u"\u0000garbage"_s);
        QCOMPARE(document.title, u"Quorvale ticket"_s);
        QCOMPARE(document.subtitle, QString());
        // Even with nothing readable the job still yields one line, made from the task's entity id
        // and not from the payload.
        QCOMPARE(document.lines, QStringList{u"Print job: 9001"_s});
        QCOMPARE(document.titleAlign, ESCPOSAlign::center);
        QCOMPARE(document.fontSize, ESCPOSFontSize::normal);
        QVERIFY(document.footer.isEmpty() && document.blocks.isEmpty());
    }

    void deepNestingIsRefusedNotRecursedInto()
    {
        // 100000 levels must be refused and 500 accepted, so the depth limit lies somewhere
        // between. Recursing once per level without a limit could exhaust the stack, which would
        // end the test program instead of failing a check.
        const QString deep = QString(100000, u'[') + QString(100000, u']');
        QVERIFY(!parsePrintPayloadJson(deep));
        QVERIFY(parsePrintPayloadJson(QString(500, u'[') + QString(500, u']')));
        // The same nesting inside an otherwise good object makes the whole payload unreadable, and
        // the job falls back to its single line.
        QCOMPARE(decode(u"{\"payload\":"_s + deep + u"}"_s).lines,
                 QStringList{u"Print job: 9001"_s});
    }

    void numbersKeepTheirWrittenKind_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("text");
        // An integer and a real of equal value must stay apart: 2 prints as "2" but 2.0 as "2.0".
        // Digits that carry no value are not kept, so 2.50 prints as "2.5".
        QTest::newRow("integer") << u"2"_s << u"2"_s;
        QTest::newRow("real with zero fraction") << u"2.0"_s << u"2.0"_s;
        QTest::newRow("real") << u"2.50"_s << u"2.5"_s;
        QTest::newRow("negative real") << u"-0.5"_s << u"-0.5"_s;
        // An exponent makes the number a real even when its value is whole, hence the ".0".
        QTest::newRow("exponent") << u"1e2"_s << u"100.0"_s;
        QTest::newRow("huge") << u"1e21"_s << u"1e+21"_s;
        QTest::newRow("tiny") << u"1.5e-7"_s << u"1.5e-7"_s;
        // The smallest qint64 has no positive counterpart, so reading the digits first and
        // negating afterwards would overflow.
        QTest::newRow("64-bit integer") << u"-9223372036854775808"_s
                                        << u"-9223372036854775808"_s;
        // A real too large for a double is still accepted by the parser and becomes infinity; it
        // doesn't make the payload invalid.
        QTest::newRow("overflow") << u"1e999"_s << u"Infinity"_s;
    }

    void numbersKeepTheirWrittenKind()
    {
        QFETCH(QString, literal);
        QFETCH(QString, text);
        // The literal is wrapped in an object so that it passes through the same payload parsing
        // as a real job.
        const QCborMap payload = Decoder::decodePayload(u"{\"n\":"_s + literal + u"}"_s);
        QCOMPARE(Decoder::textValue(payload.value(u"n"_s)), text);
        QCOMPARE(Decoder::firstText(payload, {u"n"_s}), text);
    }

    // The lease is written into the payload's own text: nothing else of it changes.
    void membersAreSetInTheWrittenText_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");
        // New members go directly before the closing brace, so the space after 'x' ends up in
        // front of the added comma. The 2.0 and the inner spacing stay as written.
        QTest::newRow("new keys at the end, in order")
            << js("{'qty':2.0, 'n':'x' }") << js("{'qty':2.0, 'n':'x' ,'a':1,'b':'t'}");
        // The old value of b, a list, is replaced where it stands, and only the absent a is
        // appended.
        QTest::newRow("a present key keeps its place")
            << js("{'b':[1.50],'n':0}") << js("{'b':'t','n':0,'a':1}");
        // Both copies of a are overwritten, so a reader gets the new value whichever copy it
        // takes.
        QTest::newRow("every time a repeated key is written")
            << js("{'a':{'deep':1},'a':null}") << js("{'a':1,'a':1,'b':'t'}");
        // The first member of an empty object must have no comma before it. The spaces around and
        // inside the braces survive.
        QTest::newRow("empty object") << js(" { } ") << js(" { 'a':1,'b':'t'} ");
        QTest::newRow("escaped key") << js("{'\\u0061':false}") << js("{'\\u0061':1,'b':'t'}");
        // An empty expected text stands for no result, through the value_or below: text that isn't
        // a JSON object can't be given members.
        QTest::newRow("a list is not an object") << js("[1]") << QString();
        QTest::newRow("broken text") << js("{'a':}") << QString();
    }

    void membersAreSetInTheWrittenText()
    {
        QFETCH(QString, written);
        QFETCH(QString, expected);
        // Values are passed as raw JSON, so "1" goes in as a number, while text has to be quoted
        // by printPayloadJsonText first.
        const auto result = withPrintPayloadJsonMembers(
            written, {{u"a"_s, u"1"_s}, {u"b"_s, printPayloadJsonText(u"t"_s)}});
        QCOMPARE(result.value_or(QString()), expected);
        // Reading a repeated key gives the last value in its written form, so 2.0 is not shortened
        // to 2.
        QCOMPARE(printPayloadJsonMemberText(js("{'a':1,'a':[2.0]}"), u"a"_s),
                 std::optional<QStringView>(u"[2.0]"));
    }

    void readers()
    {
        const QCborMap payload = Decoder::decodePayload(js("{"
               " 'blank': '  ', 'flag': true, 'text': ' a ', 'zero': 0, 'nothing': null,"
               " 'list': [' x ', 1, '', null, 'y', '\\u00a0']}"));
        // firstText passes over missing, blank, boolean and null members but accepts numbers. Zero
        // therefore counts as found, and the search stops before it reaches "text".
        QCOMPARE(Decoder::firstText(payload, {u"missing"_s, u"blank"_s, u"flag"_s, u"nothing"_s,
                                              u"zero"_s, u"text"_s}),
                 u"0"_s);
        QCOMPARE(Decoder::firstText(payload, {u"blank"_s, u"flag"_s}), std::nullopt);
        // textValue does turn a boolean into text, so skipping flags is a rule of firstText alone.
        QCOMPARE(Decoder::textValue(payload.value(u"flag"_s)), u"true"_s);
        QCOMPARE(Decoder::textValue(payload.value(u"text"_s)), u"a"_s);
        QCOMPARE(Decoder::textValue(payload.value(u"list"_s)), QString());
        // Entries are trimmed, and those that are blank or not text are dropped: 1 and null go,
        // and so does the lone no-break space.
        QCOMPARE(Decoder::stringList(payload.value(u"list"_s)), (QStringList{u"x"_s, u"y"_s}));
        // A single text is not treated as a list of one.
        QCOMPARE(Decoder::stringList(payload.value(u"text"_s)), QStringList());
    }

    void flags_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("flag");
        QTest::newRow("true") << u"true"_s << true;
        QTest::newRow("false") << u"false"_s << false;
        QTest::newRow("one") << u"1"_s << true;
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("zero real") << u"0.0"_s << false;
        // Any non-zero number is true. The value is not cut to a whole number first, which would
        // turn 0.5 into 0.
        QTest::newRow("fraction") << u"0.5"_s << true;
        // Text is trimmed and compared without regard to case before it is matched against the
        // accepted words.
        QTest::newRow("yes") << u"\" Yes \""_s << true;
        QTest::newRow("text one") << u"\"1\""_s << true;
        QTest::newRow("text TRUE") << u"\"TRUE\""_s << true;
        QTest::newRow("no") << u"\"no\""_s << false;
        QTest::newRow("null") << u"null"_s << false;
        QTest::newRow("list") << u"[1]"_s << false;
    }

    void flags()
    {
        QFETCH(QString, literal);
        QFETCH(bool, flag);
        QCOMPARE(Decoder::boolValue(parsed(literal)), flag);
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<qint64>("number");
        // Reals are cut towards zero, not rounded: 33.9 gives 33 and -2.7 gives -2.
        QTest::newRow("real") << u"33.9"_s << qint64(33);
        QTest::newRow("negative real") << u"-2.7"_s << qint64(-2);
        // Text is not parsed as a number, even when it is all digits; a column width of '50' below
        // reads as 0 for this reason.
        QTest::newRow("digits as text") << u"\"50\""_s << qint64(0);
        // Converting a double outside the range of qint64 is undefined in C++, so such values,
        // infinity included, must yield 0 before any conversion.
        QTest::newRow("out of range") << u"1e300"_s << qint64(0);
        QTest::newRow("infinite") << u"-1e999"_s << qint64(0);
        QTest::newRow("boolean") << u"true"_s << qint64(0);
    }

    void wholeNumbers()
    {
        QFETCH(QString, literal);
        QFETCH(qint64, number);
        QCOMPARE(Decoder::wholeNumber(parsed(literal)), number);
    }

    void visibleOrderReference_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // The label tells which key won: display_number_text gives "Store order no." and order_no
        // gives "System order no.".
        QTest::newRow("display number first")
            << js("{'display_number_text':'A12','order_no':'2024-0001'}")
            << u"Store order no."_s << u"A12"_s;
        // A value made only of # and digits is an internal number that must not be printed as a
        // reference, so the search moves on to order_no.
        QTest::newRow("internal display number passed over")
            << js("{'display_number_text':'#88','order_no':'2024-0001'}")
            << u"System order no."_s << u"2024-0001"_s;
        QTest::newRow("blank display number, numeric order no")
            << js("{'display_number_text':' ','order_no':7}") << u"System order no."_s
            << u"7"_s;
        QTest::newRow("numeric display number") << js("{'display_number_text':12}")
                                                << u"Store order no."_s << u"12"_s;
        // A comma-separated list of such numbers is internal as well, and spaces around it don't
        // change that.
        QTest::newRow("both internal")
            << js("{'display_number_text':'#1','order_no':' #1, #2 '}") << QString()
            << QString();
        QTest::newRow("none") << js("{'order_no':true}") << QString() << QString();
    }

    void visibleOrderReference()
    {
        QFETCH(QString, json);
        QFETCH(QString, label);
        QFETCH(QString, value);
        const auto reference = Decoder::visibleOrderReference(Decoder::decodePayload(json));
        // An empty label column means that no reference is expected at all, not one with an empty
        // label.
        QCOMPARE(reference.has_value(), !label.isEmpty());
        if (reference) {
            QCOMPARE(reference->label, label);
            QCOMPARE(reference->value, value);
        }
    }

    void legacyOrderLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("withReference");
        QTest::addColumn<QString>("withoutReference");
        // Each line is tried with the A12 reference and with none. An order line becomes the
        // reference line in the first case and empty in the second; callers then drop the empty
        // line.
        const QString refLine = u"Store order no.: A12"_s;
        QTest::newRow("label and numbers") << u"Order: #123, #124"_s << refLine << QString();
        QTest::newRow("numbers alone") << u" #12 "_s << refLine << QString();
        QTest::newRow("full-width colon") << u"订单：#7"_s << refLine << QString();
        // Several colons with spaces between them are accepted after the label, and so are uneven
        // spaces around the commas.
        QTest::newRow("label with colon and spaces")
            << u"  Pedido: : #1 ,#2  "_s << refLine << QString();
        // A line break may stand between the label and the colon, but one within the label, as in
        // the next row, stops the match.
        QTest::newRow("label then line break") << u"Order\n: #1"_s << refLine << QString();
        QTest::newRow("line break inside the label")
            << u"Or\nder: #1"_s << u"Or\nder: #1"_s << u"Or\nder: #1"_s;
        QTest::newRow("text after the number")
            << u"Notes: #5 extra"_s << u"Notes: #5 extra"_s << u"Notes: #5 extra"_s;
        // The label must be a known order word, otherwise a table number such as #12 would be
        // replaced by the order reference.
        QTest::newRow("not an order label")
            << u"Table: #12"_s << u"Table: #12"_s << u"Table: #12"_s;
        // Reason codes are removed whether or not there is a reference, with or without the
        // "Reason:" label.
        QTest::newRow("reason line") << u"Reason: customer_add_items"_s << QString() << QString();
        QTest::newRow("reason code alone") << u"pos_order_create"_s << QString() << QString();
        QTest::newRow("reason with more words")
            << u"Reason: customer_add_items now"_s << u"Reason: customer_add_items now"_s
            << u"Reason: customer_add_items now"_s;
        // Codes are matched with their case, so differently cased text counts as ordinary wording
        // and stays.
        QTest::newRow("reason code in other case")
            << u"Reason: Order_Accepted"_s << u"Reason: Order_Accepted"_s
            << u"Reason: Order_Accepted"_s;
        // Unmatched lines come back untouched. Trimming happens later, when the document's lines
        // are collected.
        QTest::newRow("ordinary line keeps its spaces")
            << u"  Fried rice  "_s << u"  Fried rice  "_s << u"  Fried rice  "_s;
    }

    void legacyOrderLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, withReference);
        QFETCH(QString, withoutReference);
        QCOMPARE(Decoder::sanitizeLegacyOrderLine(line, storeA12), withReference);
        QCOMPARE(Decoder::sanitizeLegacyOrderLine(line, std::nullopt), withoutReference);
    }

    void orderLabelsAndValues()
    {
        QVERIFY(Decoder::isLegacyOrderLabel(u" Pedido: "_s));
        QVERIFY(Decoder::isLegacyOrderLabel(u"STORE ORDER NO.："_s));
        QVERIFY(Decoder::isLegacyOrderLabel(u"Заказ"_s));
        // One trailing colon is tolerated here but two are not, which is stricter than the
        // matching of whole lines above.
        QVERIFY(!Decoder::isLegacyOrderLabel(u"Pedido ::"_s));
        // The whole label has to match; a phrase that merely begins with an order word is not
        // enough.
        QVERIFY(!Decoder::isLegacyOrderLabel(u"Order no"_s));
        QVERIFY(Decoder::isLegacyInternalOrderValue(u"#1,#2 , #3"_s));
        QVERIFY(!Decoder::isLegacyInternalOrderValue(u"#1,"_s));
        QVERIFY(!Decoder::isLegacyInternalOrderValue(u"#١٢"_s)); // digits are ASCII only
        QVERIFY(!Decoder::isLegacyInternalOrderValue(u"#"_s));
        QCOMPARE(Decoder::sanitizeLegacyOrderValue(u"#5"_s, storeA12), u"A12"_s);
        QCOMPARE(Decoder::sanitizeLegacyOrderValue(u"#5"_s, std::nullopt), QString());
        // A value without # is not internal and is returned with its spaces, even when there is no
        // reference.
        QCOMPARE(Decoder::sanitizeLegacyOrderValue(u" 5 "_s, std::nullopt), u" 5 "_s);
    }

    void structuredBlocks()
    {
        // Eleven entries go in and seven come out. The two reason rows, the blank text and the
        // bare string are dropped, which shifts the indexes used below: the '#5' text is blocks[2]
        // and the columns entry is blocks[4].
        const ESCPOSPrinterDocument document = decode(js("{"
               " 'display_number_text': 'A12',"
               " 'title': 'ignored',"
               " 'document': {'blocks': ["
               " {'type': ' text ', 'text': ' Hello ', 'align': 'right', 'size': 'large',"
               " 'bold': 'yes'},"
               " {'type': 'key_value', 'left': 'Pedido:', 'right': '#77'},"
               " {'type': 'key_value', 'left': 'Reason', 'right': 'order_accepted'},"
               " {'type': 'text', 'text': '#5'},"
               " {'type': 'text', 'text': 'Reason: pos_order_create'},"
               " {'type': 'text', 'text': ' '},"
               " {'type': 'Text', 'text': 'kept'},"
               " 'not a block',"
               " {'type': 'columns', 'details': [' a ', 3, 'b'],"
               " 'columns': [{'text': 'Rice', 'width': '50', 'align': 'left', 'bold': 1},"
               " 7,"
               " {'text': 2.0, 'width': 33.9, 'align': 'right'}]},"
               " {'type': 'qr', 'data': 12.0},"
               " {'type': 'image', 'image_url': 'https://x/logo.png', 'image_width_dots': 200.7,"
               " 'text': 'Logo'}"
               " ]}}"));
        // Once blocks are used, the legacy fields stay empty, even though the payload has a title.
        QVERIFY(document.title.isEmpty() && document.subtitle.isEmpty());
        QVERIFY(document.lines.isEmpty() && document.footer.isEmpty());
        QCOMPARE(document.titleAlign, ESCPOSAlign::center);
        QCOMPARE(document.fontSize, ESCPOSFontSize::normal);
        const QList<ESCPOSDocumentBlock> &blocks = document.blocks;
        QCOMPARE(blocks.size(), 7);

        QCOMPARE(blocks[0].type, u"text"_s);
        QCOMPARE(blocks[0].text, u"Hello"_s);
        QCOMPARE(blocks[0].align, ESCPOSAlign::right);
        QCOMPARE(blocks[0].size, ESCPOSFontSize::large);
        QVERIFY(blocks[0].bold);

        // Both sides of the row are replaced, because the label 'Pedido:' would be wrong beside a
        // store order number.
        QCOMPARE(blocks[1].left, u"Store order no."_s);
        QCOMPARE(blocks[1].right, u"A12"_s);
        QCOMPARE(blocks[1].align, ESCPOSAlign::center);

        // A text block has no separate label, so the lone #5 becomes the full line with label and
        // value.
        QCOMPARE(blocks[2].text, u"Store order no.: A12"_s);
        // The type is trimmed but its case is kept, as " text " and "Text" show.
        QCOMPARE(blocks[3].type, u"Text"_s);

        const ESCPOSDocumentBlock &columns = blocks[4];
        QCOMPARE(columns.details, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(columns.columns.size(), 2);
        // The width '50' is text and so reads as 0, while bold accepts the number 1. The bare 7
        // between the two columns is skipped, leaving two.
        QCOMPARE(columns.columns[0],
                 (ESCPOSDocumentColumn{u"Rice"_s, 0, ESCPOSAlign::left, true}));
        QCOMPARE(columns.columns[1],
                 (ESCPOSDocumentColumn{u"2.0"_s, 33, ESCPOSAlign::right, false}));

        QCOMPARE(blocks[5].data, u"12.0"_s);
        QCOMPARE(blocks[6].imageUrl, u"https://x/logo.png"_s);
        QCOMPARE(blocks[6].imageWidthDots, 200);
        QCOMPARE(blocks[6].text, u"Logo"_s);
        // Decoding only passes on the address and the width, 200.7 cut to 200; the image itself is
        // not loaded here.
        QVERIFY(!blocks[6].raster);
    }

    // Each block's members are read in one pass over the written text: a repeated key keeps
    // its last value, and an escaped key is the key it spells.
    void blockMembersAreReadAsWritten()
    {
        const ESCPOSPrinterDocument document = decode(js("{'document': {'blocks': ["
               " {'type': 'text', 'text': 'first', 't\\u0065xt': 'second', 'align': 'left',"
               " 'align': 'right'},"
               " {'type': 'item', 'columns': [{'text': 'a', 'width': 10, 'width': 40.0}]}"
               " ]}}"));
        QCOMPARE(document.blocks.size(), 2);
        QCOMPARE(document.blocks[0].text, u"second"_s);
        QCOMPARE(document.blocks[0].align, ESCPOSAlign::right);
        // The later width 40.0 is a real and still reads as 40. Missing align and bold take the
        // defaults, centre and false.
        QCOMPARE(document.blocks[1].columns,
                 (QList<ESCPOSDocumentColumn>{{u"a"_s, 40, ESCPOSAlign::center, false}}));
    }

    void orderRowWithoutReferenceIsDropped()
    {
        // This payload has neither display_number_text nor order_no, so nothing can stand in for
        // #77 beside an order label and the row goes. Beside 'Total' the same value is kept.
        const ESCPOSPrinterDocument document = decode(js("{'document': {'blocks': ["
               " {'type': 'key_value', 'left': 'Pedido:', 'right': '#77'},"
               " {'type': 'key_value', 'left': 'Total', 'right': '#77'}]}}"));
        QCOMPARE(document.blocks.size(), 1);
        QCOMPARE(document.blocks[0].left, u"Total"_s);
    }

    void structuredFallsBackToLegacy_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("empty blocks") << js("{'blocks': []}");
        // A non-empty list can still end up with no blocks: empty text, a number and a row holding
        // just a reason code all vanish, and that must count as no structured document.
        QTest::newRow("all blocks dropped")
            << js("{'blocks': [{'type': 'text', 'text': ''}, 5,"
               " {'type': 'key_value', 'right': 'customer_order_create'}]}");
        QTest::newRow("blocks not a list") << js("{'blocks': {'type': 'text'}}");
        QTest::newRow("document not an object") << js("[{'type': 'text', 'text': 'x'}]");
    }

    void structuredFallsBackToLegacy()
    {
        QFETCH(QString, document);
        // The fragment is pasted in unquoted as the last member, so each row must be valid JSON by
        // itself; otherwise the title would be lost too.
        const ESCPOSPrinterDocument decoded =
            decode(js("{'title': 'Kitchen', 'lines': ['1x Soup'], 'document': ") + document
                   + u"}"_s);
        QVERIFY(decoded.blocks.isEmpty());
        QCOMPARE(decoded.title, u"Kitchen"_s);
        QCOMPARE(decoded.lines, QStringList{u"1x Soup"_s});
    }

    void legacyHeader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("title and subtitle") << js("{'title':' Bar ','subtitle':' T1 '}")
                                            << u"Bar"_s << u"T1"_s;
        // A blank title and a boolean ticket_title are both passed over, and the numeric job
        // number is used as text.
        QTest::newRow("later title keys, numeric job number")
            << js("{'title':' ','ticket_title':false,'print_job_no':1001}") << u"1001"_s
            << QString();
        // The order reference comes before the table name, and the subtitle takes just its value,
        // without the label.
        QTest::newRow("subtitle from the reference")
            << js("{'job_type':'kitchen','display_number_text':'A12','table_name':'T9'}")
            << u"kitchen"_s << u"A12"_s;
        QTest::newRow("subtitle from the table")
            << js("{'table_name':'T9'}") << u"Quorvale ticket"_s << u"T9"_s;
        QTest::newRow("internal subtitle becomes the reference")
            << js("{'subtitle':'#55','order_no':'B-7'}") << u"Quorvale ticket"_s << u"B-7"_s;
        // An internal subtitle counts as present, so it is emptied and the search doesn't go on to
        // table_name.
        QTest::newRow("internal subtitle without reference")
            << js("{'subtitle':'#55','table_name':'T9'}") << u"Quorvale ticket"_s << QString();
    }

    void legacyHeader()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const ESCPOSPrinterDocument document = decode(json);
        QCOMPARE(document.title, title);
        QCOMPARE(document.subtitle, subtitle);
    }

    void legacyLines_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("lines");
        // The order line is rewritten, the tea line is trimmed at its end, and the reason line
        // disappears.
        QTest::newRow("lines sanitised")
            << js("{'order_no':'B-7','lines':[' Order: #1 ','2x Tea  ','Reason: order_accepted']}")
            << QStringList{u"System order no.: B-7"_s, u"2x Tea"_s};
        // The choice is made after sanitising: a list whose lines all vanish counts as empty, and
        // the items are used. An item without a quantity prints as 1x.
        QTest::newRow("only reason lines fall through to items")
            << js("{'lines':['customer_order_create'],'items':[{'name':'Tea'}]}")
            << QStringList{u"1x Tea"_s};
        QTest::newRow("item with specs and note")
            << js("{'items':[{'name':' Noodles ','qty':2,'specs':['Large',' '],"
               " 'note':'no onion'}]}")
            << QStringList{u"2x Noodles"_s, u"  - Large"_s, u"  * no onion"_s};
        // A parent id makes the item a child: its own line takes the "  - " prefix with the group
        // name, and its specs and note move two spaces further in.
        QTest::newRow("child item in a combo group")
            << js("{'items':[{'name':' Noodles ','qty':2,'specs':['Large',' '],'note':'no onion',"
               " 'parent_order_item_id':5,'combo_group_name':'Drink'}]}")
            << QStringList{u"  - Drink: 2x Noodles"_s, u"    - Large"_s, u"    * no onion"_s};
        // Null members give way to the next key, as with item_name, qty and options. The text
        // quantity '3 ' is not trimmed, hence "3 x Soup". A parent id given as text doesn't make a
        // child, but 0.5 does, which indents Spicy; the numeric name 42 yields no item line of its
        // own.
        QTest::newRow("item fallbacks")
            << js("{'items':[{'name':null,'item_name':'Soup','quantity':null,'qty':'3 ',"
               " 'specs':null,'options':['Hot'],'note':null,'kitchen_note':' fast '},"
               " {'menu_item_name':'Tea','quantity':1.5,'parent_order_item_id':'5'},"
               " {'name':42,'specs':['Spicy'],'note':'  ','parent_order_item_id':0.5},"
               " 'not an item']}")
            << QStringList{u"3 x Soup"_s, u"  - Hot"_s, u"  * fast"_s, u"1.5x Tea"_s,
                           u"    - Spicy"_s};
        // With no usable lines or items, the known details are listed in this fixed order, and the
        // job number comes last.
        QTest::newRow("fallback lines")
            << js("{'display_number_text':'A12','pickup_code':'P-4','table_code':'T2',"
               " 'station_name':'Grill','lines':'not a list','items':{}}")
            << QStringList{u"Store order no.: A12"_s, u"Pickup code: P-4"_s, u"Table: T2"_s,
                           u"Station: Grill"_s, u"Print job: 9001"_s};
        // A pickup code of the internal form is left out, not replaced by a reference, while a
        // numeric station name is printed as text.
        QTest::newRow("internal pickup code left out")
            << js("{'pickup_code':'#4','print_station_name':7}")
            << QStringList{u"Station: 7"_s, u"Print job: 9001"_s};
    }

    void legacyLines()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, lines);
        QCOMPARE(decode(json).lines, lines);
    }

    void templateConfig()
    {
        // The size name is matched without regard to case, the flag accepts 'yes', and the footer
        // accepts a number.
        const ESCPOSPrinterDocument document = decode(js("{'template_config':"
               " {'title_align':'left','font_size':'XLarge','show_footer_note':'yes',"
               " 'footer_text':42}}"));
        QCOMPARE(document.titleAlign, ESCPOSAlign::left);
        QCOMPARE(document.fontSize, ESCPOSFontSize::xlarge);
        QCOMPARE(document.footer, u"42"_s);

        // The footer text is present but the flag is 0, so it must not be printed.
        const ESCPOSPrinterDocument hidden = decode(js("{'template_config':"
               " {'show_footer_note':0,'footer_text':'Thanks'}}"));
        QCOMPARE(hidden.footer, QString());
        // A template_config that isn't an object is ignored, which leaves the title centred.
        const ESCPOSPrinterDocument notObject = decode(js("{'template_config':'left'}"));
        QCOMPARE(notObject.titleAlign, ESCPOSAlign::center);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file, and its name must follow this file's
// name.
QTEST_GUILESS_MAIN(TestEscPosPrintPayloadDecoder)
#include "tst_escpos_print_payload_decoder.moc"
