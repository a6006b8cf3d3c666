// The demo restaurant's own program, as `./pos run` starts it: stopped and started again over the
// same data folder, it continues the day and its printer listens where the terminal's printer
// profiles already point.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int startTimeoutMs = 20000;

// A port on 127.0.0.1 that nothing listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// One run of the program over a data folder; its console until the last start-up line.
class DemoProgram
{
public:
    DemoProgram(const QString &dataFolder, quint16 port)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationDirPath()
                            + QStringLiteral("/quorvale-demo-cloud"),
                        {QString::number(port)});
    }
    ~DemoProgram() { stop(); }

    // Whether the program got through its start: the staff line is the last it prints.
    bool started()
    {
        return QTest::qWaitFor(
            [this] {
                m_console += QString::fromUtf8(m_process.readAll());
                return m_console.contains(QStringLiteral("staff M200"))
                    || m_process.state() == QProcess::NotRunning;
            },
            startTimeoutMs)
            && m_process.state() == QProcess::Running;
    }
    quint16 printerPort() const
    {
        static const QRegularExpression line(QStringLiteral("printer on 127\\.0\\.0\\.1:(\\d+)"));
        return quint16(line.match(m_console).captured(1).toUInt());
    }
    const QString &console() const { return m_console; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(startTimeoutMs))
            m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_console;
};

} // namespace

class TestDemoProgram : public QObject
{
    Q_OBJECT
private slots:
    void aRestartContinuesTheDayWithItsPrinter_data();
    void aRestartContinuesTheDayWithItsPrinter();
};

void TestDemoProgram::aRestartContinuesTheDayWithItsPrinter_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("the printer's port is free") << false;
    // Something else took it meanwhile: the printer moves and says so rather than not starting.
    QTest::newRow("the printer's port is taken") << true;
}

void TestDemoProgram::aRestartContinuesTheDayWithItsPrinter()
{
    QFETCH(bool, portTaken);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const quint16 port = freePort();
    QVERIFY(port != 0);

    quint16 printerPort = 0;
    {
        DemoProgram first(data.path(), port);
        QVERIFY2(first.started(), qPrintable(first.console()));
        QVERIFY2(first.console().contains(QStringLiteral("a new day")),
                 qPrintable(first.console()));
        printerPort = first.printerPort();
        QVERIFY(printerPort != 0);
    }

    QTcpServer squatter;
    if (portTaken)
        QVERIFY(squatter.listen(QHostAddress::LocalHost, printerPort));
    DemoProgram second(data.path(), port);
    QVERIFY2(second.started(), qPrintable(second.console()));
    QVERIFY2(second.console().contains(QStringLiteral("the day continues")),
             qPrintable(second.console()));
    if (portTaken) {
        QVERIFY(second.printerPort() != printerPort);
        QVERIFY2(second.console().contains(
                     QStringLiteral("the printer's port %1 is taken").arg(printerPort)),
                 qPrintable(second.console()));
    } else {
        QCOMPARE(second.printerPort(), printerPort);
    }
    // The printer named is the one listening.
    QTcpSocket printer;
    printer.connectToHost(QHostAddress::LocalHost, second.printerPort());
    QVERIFY(printer.waitForConnected(startTimeoutMs));
}

QTEST_GUILESS_MAIN(TestDemoProgram)
#include "tst_demo_program.moc"
