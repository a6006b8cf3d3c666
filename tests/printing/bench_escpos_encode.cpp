// Documents per second for a 60-line receipt (columns, key/value rows, a QR code) on 80 mm
// paper, two ways: the printer document encoded as ESC/POS ("encode"), and the whole print path
// from the queued payload text to bytes ("payload"): decoding the payload, the adapter's check
// that every block prints from the code pages, and encoding. Not run by CTest: build the target
// bench_escpos_encode and run it.
//
//   bench_escpos_encode            both figures, medians of five one-second rounds
//   bench_escpos_encode --payload  writes the receipt's payload JSON to stdout (the input of
//                                  bench_esc_pos_encoder.mjs, the same receipt in JavaScript)
//   bench_escpos_encode --profile payload|encode N
//                                  runs one path N times untimed, for callgrind or perf

#include "shared/printing/document/escpos_print_payload_decoder.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

using namespace quorvale;

namespace {

ESCPOSDocumentBlock text(const QString &value, ESCPOSAlign align,
                         ESCPOSFontSize size = ESCPOSFontSize::normal, bool bold = false)
{
    return ESCPOSDocumentBlock{
        .type = QStringLiteral("text"), .text = value, .align = align, .size = size, .bold = bold};
}

ESCPOSDocumentBlock keyValue(const QString &key, const QString &value)
{
    return ESCPOSDocumentBlock{.type = QStringLiteral("key_value"), .left = key, .right = value};
}

// 60 printed lines: 6 header lines, 48 item rows, a rule, 3 totals, the QR code and a footer.
ESCPOSPrinterDocument receipt()
{
    static const QStringList dishes{
        QStringLiteral("Paella de marisco"),  QStringLiteral("Croquetas de jamón"),
        QStringLiteral("Tortilla española"),  QStringLiteral("Gambas al ajillo"),
        QStringLiteral("Pulpo a la gallega"), QStringLiteral("Crème brûlée"),
        QStringLiteral("Agua con gas"),       QStringLiteral("Café con leche"),
    };
    QList<ESCPOSDocumentBlock> blocks{
        text(QStringLiteral("Quorvale Bistro"), ESCPOSAlign::center, ESCPOSFontSize::large,
             true),
        text(QStringLiteral("12 Harbour Street, Port Ellis"), ESCPOSAlign::center),
        keyValue(QStringLiteral("Store order no."), QStringLiteral("B-204")),
        keyValue(QStringLiteral("Cashier"), QStringLiteral("Marta")),
        keyValue(QStringLiteral("Table"), QStringLiteral("4")),
        ESCPOSDocumentBlock{.type = QStringLiteral("separator"), .text = QStringLiteral("solid")},
    };
    for (int i = 0; i < 48; ++i) {
        blocks.append(ESCPOSDocumentBlock{
            .type = QStringLiteral("item"),
            .columns = {{QString::number(i % 3 + 1), 10, ESCPOSAlign::left, false},
                        {dishes[i % dishes.size()], 65, ESCPOSAlign::left, false},
                        {QStringLiteral("%1.50").arg(i + 3), 25, ESCPOSAlign::right, false}}});
    }
    blocks.append(ESCPOSDocumentBlock::dashedSeparator());
    blocks.append(keyValue(QStringLiteral("Subtotal"), QStringLiteral("1296.00")));
    blocks.append(keyValue(QStringLiteral("VAT 10%"), QStringLiteral("129.60")));
    blocks.append(keyValue(QStringLiteral("Total"), QStringLiteral("1425.60")));
    blocks.append(ESCPOSDocumentBlock{.type = QStringLiteral("qr"),
                                      .data = QStringLiteral("https://quorvale.example/r/B-204")});
    blocks.append(text(QStringLiteral("¡Gracias por su visita!"), ESCPOSAlign::center));
    return ESCPOSPrinterDocument{}.withBlocks(blocks);
}

QString alignWord(ESCPOSAlign align)
{
    switch (align) {
    case ESCPOSAlign::left:
        return QStringLiteral("left");
    case ESCPOSAlign::center:
        return QStringLiteral("center");
    case ESCPOSAlign::right:
        return QStringLiteral("right");
    }
    return {};
}

QString sizeWord(ESCPOSFontSize size)
{
    switch (size) {
    case ESCPOSFontSize::small:
        return QStringLiteral("small");
    case ESCPOSFontSize::normal:
        return QStringLiteral("normal");
    case ESCPOSFontSize::large:
        return QStringLiteral("large");
    case ESCPOSFontSize::xlarge:
        return QStringLiteral("xlarge");
    }
    return {};
}

// The receipt as the service queues it: the lease members, the visible order number and the
// document's blocks, each with only the fields its type uses.
QByteArray receiptPayload(const ESCPOSPrinterDocument &document)
{
    QJsonArray blocks;
    for (const ESCPOSDocumentBlock &block : document.blocks) {
        QJsonObject object{{QStringLiteral("type"), block.type}};
        if (block.type == QLatin1String("text")) {
            object.insert(QStringLiteral("text"), block.text);
            object.insert(QStringLiteral("align"), alignWord(block.align));
            object.insert(QStringLiteral("size"), sizeWord(block.size));
            object.insert(QStringLiteral("bold"), block.bold);
        } else if (block.type == QLatin1String("key_value")) {
            object.insert(QStringLiteral("left"), block.left);
            object.insert(QStringLiteral("right"), block.right);
        } else if (block.type == QLatin1String("item")) {
            QJsonArray columns;
            for (const ESCPOSDocumentColumn &column : block.columns) {
                columns.append(QJsonObject{{QStringLiteral("text"), column.text},
                                           {QStringLiteral("width"), column.widthPercent},
                                           {QStringLiteral("align"), alignWord(column.align)}});
            }
            object.insert(QStringLiteral("columns"), columns);
        } else if (block.type == QLatin1String("separator")) {
            object.insert(QStringLiteral("text"), block.text);
        } else if (block.type == QLatin1String("qr")) {
            object.insert(QStringLiteral("data"), block.data);
        }
        blocks.append(object);
    }
    const QJsonObject payload{
        {QStringLiteral("print_job_id"), 7},
        {QStringLiteral("claim_token"), QStringLiteral("c9f1e2d4-5b6a-4c3d-8e7f-0a1b2c3d4e5f")},
        {QStringLiteral("display_number_text"), QStringLiteral("B-204")},
        {QStringLiteral("document"), QJsonObject{{QStringLiteral("blocks"), blocks}}},
    };
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// Documents per second of `run`: the median and the best of five rounds of one second.
template<typename Run>
std::pair<qint64, qint64> rate(Run &&run)
{
    QList<double> rates;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        qint64 documents = 0;
        while (timer.nsecsElapsed() < 1'000'000'000) {
            for (int i = 0; i < 64; ++i)
                run();
            documents += 64;
        }
        rates.append(double(documents) * 1e9 / double(timer.nsecsElapsed()));
    }
    std::sort(rates.begin(), rates.end());
    return {qRound64(rates[2]), qRound64(rates.last())};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const ESCPOSPrintJobEncoder encoder;
    const ESCPOSPrinterDocument document = receipt();
    const QByteArray payload = receiptPayload(document);
    if (app.arguments().contains(QStringLiteral("--payload"))) {
        out << payload << Qt::endl;
        return 0;
    }

    POSLocalQueueTask task;
    task.type = POSLocalQueueType::printJob;
    task.entityId = QStringLiteral("7");
    task.payloadJson = QString::fromUtf8(payload);
    const auto payloadToBytes = [&] {
        const ESCPOSPrinterDocument decoded = ESCPOSPrintPayloadDecoder::documentFromTask(task);
        bool native = true;
        for (const ESCPOSDocumentBlock &block : decoded.blocks)
            native = encoder.canEncodeBlockNatively(block) && native;
        return native ? encoder.encodeDocument(decoded, 80) : QByteArray();
    };

    qsizetype sink = 0;
    // Both paths must give the same bytes, or the figures compare different work.
    const QByteArray bytes = encoder.encodeDocument(document, 80); // warms the code tables
    if (payloadToBytes() != bytes) {
        out << "the decoded payload does not print as the receipt" << Qt::endl;
        return 1;
    }
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--profile"));
        at >= 0 && at + 2 < arguments.size()) {
        const bool whole = arguments[at + 1] == QLatin1String("payload");
        for (int i = arguments[at + 2].toInt(); i > 0; --i)
            sink += whole ? payloadToBytes().size() : encoder.encodeDocument(document, 80).size();
        return sink > 0 ? 0 : 1;
    }
    out << "bytes per document: " << bytes.size() << ", payload bytes: " << payload.size()
        << Qt::endl;

    const auto [encodeMedian, encodeBest] =
        rate([&] { sink += encoder.encodeDocument(document, 80).size(); });
    out << "encode: documents per second: median " << encodeMedian << ", best " << encodeBest
        << Qt::endl;
    const auto [payloadMedian, payloadBest] = rate([&] { sink += payloadToBytes().size(); });
    out << "payload: documents per second: median " << payloadMedian << ", best " << payloadBest
        << Qt::endl;
    return sink > 0 ? 0 : 1;
}
