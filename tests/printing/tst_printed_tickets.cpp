/*
 * Sends complete tickets over a local TCP connection to a fake printer and compares what arrives,
 * first as raw bytes and then as the lines a reader makes of them. One ticket uses the flat
 * document fields, the other a list of blocks with columns, a QR code and a logo. The remaining
 * tests drive a plain socket against a printer that refuses, hangs up, stalls or closes partway,
 * and fix what a sender can observe in those cases.
 */
#include "shared/printing/escpos/escpos_print_job_encoder.h"
#include "shared/printing/raster/thermal_image_rasterizer.h"
#include "support/escpos_reader.h"
#include "support/fake_printer.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using namespace Qt::StringLiterals;

namespace {

const ESCPOSPrintJobEncoder encoder;

ESCPOSDocumentColumn column(const QString &text, int share, ESCPOSAlign align = ESCPOSAlign::left)
{
    return ESCPOSDocumentColumn{text, share, align, false};
}

// Has no blocks, so it takes the path of the flat fields. The lines bring their own indent and mix
// Chinese with accented Spanish, which makes the encoder change modes between and within lines.
ESCPOSPrinterDocument kitchenTicket()
{
    return ESCPOSPrinterDocument{
        .title = u"Cocina 厨房"_s,
        .subtitle = u"Mesa 7"_s,
        .lines = {u"2x Paella de marisco"_s, u"  - Sin guisantes"_s, u"1x 麻婆豆腐"_s,
                  u"  * 少辣，不要香菜"_s, u"3x Croquetas de jamón"_s, u"1x 小笼包 (Xiao long bao)"_s},
        .titleAlign = ESCPOSAlign::center,
        .fontSize = ESCPOSFontSize::large,
        .footer = u"Pedido A-31 · 12:40"_s};
}

// Draws a 192 x 64 logo with a black disc and a dark grey bar. The background is transparent,
// which the rasterizer treats as paper.
ESCPOSRasterImage logoRaster()
{
    QImage logo(192, 64, QImage::Format_RGBA8888);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRect(4, 4, 56, 56));
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRect(72, 20, 112, 24);
    painter.end();
    // RGBA8888 keeps the bytes in the order red, green, blue, alpha, and a row is 192 x 4 = 768
    // bytes without padding, so the buffer has the 49152 bytes that go with this width and height.
    return rasterizeThermalLogo(
        QByteArrayView(logo.constBits(), logo.sizeInBytes()), logo.width(), logo.height());
}

ESCPOSPrinterDocument receipt()
{
    QList<ESCPOSDocumentBlock> blocks;
    blocks.append({.type = u"image"_s, .text = u"Quorvale Bistro"_s, .align = ESCPOSAlign::center,
                   .raster = logoRaster()});
    blocks.append({.type = u"text"_s, .text = u"Quorvale Bistro"_s, .align = ESCPOSAlign::center,
                   .size = ESCPOSFontSize::large, .bold = true});
    blocks.append({.type = u"key_value"_s, .left = u"Store order no."_s, .right = u"A-31"_s});
    blocks.append({.type = u"separator"_s, .text = u"solid"_s});
    // The column shares add up to 100. On the 32-column receipt this puts the name at the fourth
    // column and leaves the amount flush right.
    const auto item = [](QString quantity, QString name, QString amount, QStringList details) {
        return ESCPOSDocumentBlock{.type = u"item"_s,
                                   .columns = {column(quantity, 10), column(name, 65),
                                               column(amount, 25, ESCPOSAlign::right)},
                                   .details = details};
    };
    blocks.append(item(u"2"_s, u"Paella de marisco"_s, u"31.00"_s, {u"Sin guisantes"_s}));
    blocks.append(item(u"1"_s, u"麻婆豆腐"_s, u"12.50"_s, {}));
    blocks.append(item(u"3"_s, u"Croquetas de jamón ibérico con alioli"_s, u"13.50"_s, {}));
    blocks.append(ESCPOSDocumentBlock::dashedSeparator());
    blocks.append({.type = u"key_value"_s, .left = u"Total"_s, .right = u"€57.00"_s,
                   .size = ESCPOSFontSize::large, .bold = true});
    blocks.append({.type = u"qr"_s, .data = u"https://quorvale.example/r/A-31"_s});
    blocks.append({.type = u"text"_s, .text = u"¡Gracias por su visita!"_s,
                   .align = ESCPOSAlign::center});
    return ESCPOSPrinterDocument{}.withBlocks(blocks);
}

// Sends bytes the way a network printer is driven: connect, write, close.
void sendToPrinter(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // qWaitFor() keeps the event loop running, which the socket needs to make progress.
    QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(bytes);
    // Zero bytes left means the system has taken the data, not that the printer has read it, so
    // the callers still wait on the printer's side.
    QVERIFY(QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }));
    socket.disconnectFromHost();
}

} // namespace

class TestPrintedTickets : public QObject
{
    Q_OBJECT
private slots:
    void kitchenTicketWithChineseAndSpanishItems()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        // 80 gives lines of 48 columns, as the two rules of 48 dashes show.
        const QByteArray bytes = encoder.encodeDocument(kitchenTicket(), 80);
        sendToPrinter(printer.port(), bytes);
        QVERIFY(printer.waitForBytes(bytes.size()));
        QVERIFY(printer.waitForClosed(0));
        // Comparing the bytes before reading them keeps a transport fault apart from a layout
        // fault.
        QCOMPARE(printer.received(0), bytes);

        const QStringList printed = EscPosReader::read(printer.received(0));
        // A prefix in angle brackets names alignment, bold and size where they differ from plain
        // left text. The large font size of the ticket leaves the item lines at normal size.
        const QStringList expected{
            u"<center bold 2x2>Cocina 厨房"_s,
            u"<center>Mesa 7"_s,
            QString(48, u'-'),
            u"2x Paella de marisco"_s,
            u"  - Sin guisantes"_s,
            u"1x 麻婆豆腐"_s,
            u"  * 少辣，不要香菜"_s,
            u"3x Croquetas de jamón"_s,
            u"1x 小笼包 (Xiao long bao)"_s,
            QString(48, u'-'),
            u"<center>Pedido A-31 · 12:40"_s,
            QString(),
            QString(),
            u"[CUT]"_s,
        };
        QCOMPARE(printed, expected);
    }

    void receiptWithColumnsQrCodeAndLogo()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        // 58 gives lines of 32 columns.
        const QByteArray bytes = encoder.encodeDocument(receipt(), 58);
        sendToPrinter(printer.port(), bytes);
        QVERIFY(printer.waitForBytes(bytes.size()));
        QCOMPARE(printer.allReceived(), bytes);

        const QStringList printed = EscPosReader::read(printer.received(0));
        // Widths count printed columns, not characters. The four ideographs take 8 columns, so 3 +
        // 8 + 16 spaces + 5 fill the 32. The long name breaks after 20 columns, inside a word, and
        // goes on under the name column. The total is double width, so its line holds 16: "Total",
        // 3 spaces and "EUR57.00", with the euro sign already counted as three letters.
        const QStringList expected{
            u"[RASTER 192x64]"_s,
            u"<center>"_s,
            u"<center bold 2x2>Quorvale Bistro"_s,
            u"Store order no.             A-31"_s,
            QString(32, u'='),
            u"2  Paella de marisco       31.00"_s,
            u"   Sin guisantes"_s,
            u"1  麻婆豆腐                12.50"_s,
            u"3  Croquetas de jamón i    13.50"_s,
            u"   bérico con alioli"_s,
            QString(32, u'-'),
            u"<bold 2x2>Total   EUR57.00"_s,
            u"[QR https://quorvale.example/r/A-31]"_s,
            u"<center>"_s,
            u"<center>¡Gracias por su visita!"_s,
            QString(),
            QString(),
            u"[CUT]"_s,
        };
        QCOMPARE(printed, expected);
    }

    void refusingPrinter()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        printer.refuse();
        QTcpSocket socket;
        // The spy has to exist before the connection attempt, or an early error signal would be
        // missed.
        QSignalSpy errors(&socket, &QTcpSocket::errorOccurred);
        socket.connectToHost(QHostAddress::LocalHost, printer.port());
        QVERIFY(errors.wait());
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
        QCOMPARE(printer.connectionCount(), 0);
    }

    void printerThatClosesAtOnce()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        printer.setBehaviour(FakePrinter::Behaviour::closeAtOnce);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, printer.port());
        // The connected state may pass too quickly to be seen, so the test waits for the end
        // state.
        QVERIFY(QTest::qWaitFor(
            [&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        // A failed connection attempt would also end unconnected; the count of one shows that the
        // printer did accept first.
        QCOMPARE(printer.connectionCount(), 1);
        QVERIFY(printer.isClosed(0));
        QVERIFY(printer.received(0).isEmpty());
    }

    void stalledPrinterBacksUpTheSender()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        printer.setBehaviour(FakePrinter::Behaviour::stall);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, printer.port());
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        // QTcpSocket queues whatever it is given, so the write itself succeeds. 16 MiB is meant to
        // exceed what the system buffers hold, which leaves a remainder in bytesToWrite().
        socket.write(QByteArray(16 * 1024 * 1024, 'x'));
        // A printer that reads takes the 16 MiB in far less; a full buffer gives no sign.
        QTest::qWait(300);
        QVERIFY(socket.bytesToWrite() > 0);
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        QVERIFY(printer.received(0).isEmpty());
    }

    void printerThatClosesMidStream()
    {
        FakePrinter printer;
        QVERIFY(printer.listen());
        printer.closeAfter(1000);
        QTcpSocket socket;
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        socket.connectToHost(QHostAddress::LocalHost, printer.port());
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        const QByteArray ticket = encoder.encodeDocument(receipt(), 80);
        // A ticket of 1000 bytes or fewer would not show a cut in the middle of the stream.
        QVERIFY(ticket.size() > 1000);
        socket.write(ticket);
        QVERIFY(printer.waitForClosed(0));
        QCOMPARE(printer.received(0), ticket.left(1000));
        // wait() reports a signal that arrives from now on. The socket may have dropped while the
        // line above was waiting; then wait() runs into its timeout and the state check decides.
        QVERIFY(disconnected.wait() || socket.state() == QAbstractSocket::UnconnectedState);
    }
};

QTEST_MAIN(TestPrintedTickets)
#include "tst_printed_tickets.moc"
