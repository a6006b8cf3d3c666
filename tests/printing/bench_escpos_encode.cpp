// Documents per second for a 60-line receipt (columns, key/value rows, a QR code) encoded as
// ESC/POS for 80 mm paper. Not run by CTest: build the target bench_escpos_encode and run it.

#include "shared/printing/escpos/escpos_print_job_encoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const ESCPOSPrintJobEncoder encoder;
    const ESCPOSPrinterDocument document = receipt();

    qsizetype sink = encoder.encodeDocument(document, 80).size(); // warms the code tables
    out << "bytes per document: " << sink << Qt::endl;

    QList<double> rates;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        qint64 documents = 0;
        while (timer.nsecsElapsed() < 1'000'000'000) {
            for (int i = 0; i < 64; ++i)
                sink += encoder.encodeDocument(document, 80).size();
            documents += 64;
        }
        rates.append(double(documents) * 1e9 / double(timer.nsecsElapsed()));
    }
    std::sort(rates.begin(), rates.end());
    out << "documents per second: median " << qRound64(rates[2]) << ", best "
        << qRound64(rates.last()) << Qt::endl;
    return sink > 0 ? 0 : 1;
}
