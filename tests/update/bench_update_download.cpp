// Downloads and verifies a 300 MiB package from the loopback TLS update server and reports the
// rate and how much the process's peak memory grew; a plain read of the same answer, thrown
// away as it arrives, is the baseline. Run: bench_update_download [MiB]

#include "features/update/data/pos_update_gateway.h"
#include "support/fake_update_server.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Not a power of two, so the repeating pattern never lines up with a read size.
constexpr qint64 kBlockBytes = 1048573;

// The pattern is built once, on the first call, and later calls share the same bytes, so serving a
// large package costs one block of memory for its content rather than the whole size.
const QByteArray &block()
{
    static const QByteArray bytes = [] {
        QByteArray out(kBlockBytes, Qt::Uninitialized);
        // The first term repeats every 256 bytes; the second adds one more for every 7919 bytes
        // passed, so neighbouring stretches of the block differ and misplaced data would change
        // the checksum.
        for (qint64 i = 0; i < kBlockBytes; ++i)
            out[i] = char((i * 131 + i / 7919) & 0xff);
        return out;
    }();
    return bytes;
}

// Gives `size` bytes of an endless repetition of the block, starting at `offset`. The bytes depend
// on the position alone, so the server and the checksum agree however each cuts the package into
// pieces. Offset 1048570 with size 10 takes the last 3 bytes of the block, then the first 7 of the
// next round.
QByteArray source(qint64 offset, qint64 size)
{
    QByteArray out;
    out.reserve(size);
    while (size > 0) {
        const qint64 at = offset % kBlockBytes;
        const qint64 n = std::min(size, kBlockBytes - at);
        out.append(block().constData() + at, n);
        offset += n;
        size -= n;
    }
    return out;
}

QString sha256Of(qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing in steps of 4 MiB keeps the whole package out of memory; the last step is cut to
    // what remains, so a package of 10 MiB goes in as 4, 4 and 2.
    for (qint64 offset = 0; offset < size; offset += 4 * 1024 * 1024)
        hash.addData(source(offset, std::min<qint64>(4 * 1024 * 1024, size - offset)));
    return QString::fromLatin1(hash.result().toHex());
}

// A field of /proc/self/status in KiB.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // `field` carries its colon, so that it matches one whole name. After it comes padding,
        // the number and the unit: "   5120 kB" is trimmed, split at the space and read as 5120.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak: the kernel sets the high-water mark back to the current size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Measure {
    double seconds = 0;
    qint64 peakGrowthKiB = 0;
};

// The peak is reset before the resident size is read, so the growth belongs to this run alone:
// 40000 KiB before and a peak of 52000 KiB give 12000. The clock is read before /proc is, which
// keeps that reading out of the time.
template <class Run>
Measure measure(Run &&run)
{
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    run();
    Measure out;
    out.seconds = timer.nsecsElapsed() / 1e9;
    out.peakGrowthKiB = statusKiB("VmHWM:") - before;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300;
    const qint64 size = mib * 1024 * 1024;

    FakeUpdateServer server;
    if (!server.listen())
        return 1;
    UpdateServerReply whole;
    whole.length = size;
    whole.source = source;
    server.on(QStringLiteral("/pos/android/pos-bench-1.apk"), whole);

    POSUpdateArtifact artifact;
    artifact.buildNumber = 1;
    artifact.downloadUrl = server.url(QStringLiteral("/pos/android/pos-bench-1.apk"));
    // The expected checksum is worked out before either measurement, so its time and memory count
    // in neither.
    artifact.sha256 = sha256Of(size);
    artifact.sizeBytes = size;

    // Baseline: the same answer over the same TLS connection, read and dropped.
    QNetworkAccessManager network;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(FakeUpdateServer::certificates());
    qint64 baselineBytes = 0;
    const Measure baseline = measure([&] {
        QNetworkRequest request(artifact.downloadUrl);
        request.setSslConfiguration(ssl);
        QNetworkReply *reply = network.get(request);
        // Emptying the reply at each signal keeps the answer from piling up in its buffer, which
        // would otherwise show as memory growth.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [&] { baselineBytes += reply->readAll().size(); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Takes whatever was still buffered when the reply finished, so that the byte count covers
        // the whole answer.
        baselineBytes += reply->readAll().size();
        reply->deleteLater();
    });

    // Declared before the gateway, so the folder is removed, with the package in it, only after
    // the gateway is gone.
    QTemporaryDir root;
    const QString rootPath = root.path();
    DefaultPOSUpdateGateway gateway(server.servers(), platformPOSAppUpdateChannel(),
                                    [rootPath] { return rootPath; });
    qint64 reports = 0;
    POSDownloadedArtifact done;
    QElapsedTimer sinceStart;
    double transferSeconds = 0;
    const Measure download = measure([&] {
        sinceStart.start();
        done = await(gateway.downloadArtifact(artifact,
                                              [&](POSDownloadProgress p) {
                                                  ++reports;
                                                  // The report marked done ends the transfer time; the
                                                  // rest of the measured time is printed as the
                                                  // checksum's.
                                                  if (p.done)
                                                      transferSeconds = sinceStart.nsecsElapsed() / 1e9;
                                              }),
                     600000);
    });
    const qint64 stored = QFileInfo(done.path).size();

    // Megabytes here are millions of bytes, unlike the MiB of the argument: 300 MiB are 314572800
    // bytes, which in 2 seconds make 157.3 MB/s.
    auto rate = [size](double seconds) { return size / 1e6 / seconds; };
    std::printf("package: %lld MiB over loopback TLS\n", static_cast<long long>(mib));
    std::printf("baseline read-and-drop: %.1f MB/s, peak memory growth %lld KiB (%lld bytes)\n",
                rate(baseline.seconds), static_cast<long long>(baseline.peakGrowthKiB),
                static_cast<long long>(baselineBytes));
    std::printf("download + SHA-256 verify: %.1f MB/s (%.2f s: transfer to disk %.2f s, checksum "
                "%.2f s), peak memory growth %lld KiB, %lld progress reports, stored %lld bytes\n",
                rate(download.seconds), download.seconds, transferSeconds,
                download.seconds - transferSeconds,
                static_cast<long long>(download.peakGrowthKiB), static_cast<long long>(reports),
                static_cast<long long>(stored));
    // The exit code tells whether the stored file has the full size; a missing file counts as 0
    // bytes. Speed and memory do not affect it.
    return stored == size ? 0 : 1;
}
