// Peak memory while an answer without a declared length arrives over loopback from a server on
// its own thread, one just under the cap and runaway ones far beyond it: first read as a reply
// is read when nothing but an abort follows the progress past the cap (the baseline), then
// through the REST client. Each line gives how far the process's resident memory rose above
// where it stood when the request started, and how much of the answer the server got to send.
// Not run by CTest: build the target bench_answer_cap and run it (`build/tests/bench_answer_cap`).

#include "shared/data/api/pos_api_client.h"
#include "support/bulk_http_server.h"
#include "support/peak_memory.h"
#include "support/qcoro_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <functional>

using namespace quorvale;
using namespace quorvale::test;

namespace {

void readAbortingOnProgress(const QString &baseUrl)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(baseUrl + "/v2/pos/catalog")));
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > PosHttpClient::maxAnswerBytes)
            reply->abort();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    delete reply;
}

void readThroughTheClient(const QString &baseUrl)
{
    auto api = PosApiClient::forBaseUrl(baseUrl, QStringLiteral("17"), QStringLiteral("t"));
    try {
        await(api->get(QStringLiteral("/v2/pos/catalog")), 120000);
    } catch (const PosApiException &) {
    }
}

void measure(const char *answer, const char *reader, int status, qint64 bytes,
             BulkHttpServer::Framing framing, const std::function<void(const QString &)> &read)
{
    BulkHttpServer server(status, bytes, framing);
    if (!server.isValid())
        qFatal("no loopback listener");
    if (!resetPeakResident())
        qFatal("the peak of resident memory cannot be reset");
    const qint64 startKb = residentKb("VmRSS");
    read(server.baseUrl());
    const qint64 grownKb = residentKb("VmHWM") - startKb;
    std::printf("%-28s %-22s peak +%6.1f MB   sent %7.1f MB\n", answer, reader, grownKb / 1024.0,
                server.bodyBytesSent() / 1048576.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr qint64 mb = 1024 * 1024;
    struct Answer {
        const char *name;
        int status;
        qint64 bytes;
        BulkHttpServer::Framing framing;
    };
    const Answer answers[] = {
        {"200, 7 MB chunked", 200, 7 * mb, BulkHttpServer::Framing::chunked},
        {"200, 200 MB chunked", 200, 200 * mb, BulkHttpServer::Framing::chunked},
        {"200, 800 MB chunked", 200, 800 * mb, BulkHttpServer::Framing::chunked},
        {"500, 200 MB chunked", 500, 200 * mb, BulkHttpServer::Framing::chunked},
        {"200, 200 MB until the close", 200, 200 * mb, BulkHttpServer::Framing::untilClose},
    };
    std::printf("cap %.1f MB\n", PosHttpClient::maxAnswerBytes / 1048576.0);
    for (const Answer &a : answers) {
        measure(a.name, "abort on progress", a.status, a.bytes, a.framing, readAbortingOnProgress);
        measure(a.name, "REST client", a.status, a.bytes, a.framing, readThroughTheClient);
    }
    return 0;
}
