/*
 * Turns one queued print task into ESC/POS bytes and delivers them over USB, Bluetooth or TCP.
 * prepareJob loads the settings, picks a profile, has resolveDocument replace unprintable blocks
 * by rasters and encodes the result into a PreparedJob. The three closures of the returned job
 * share that object, so open, send and close act on one session. printJob runs the whole sequence
 * itself, while printTestPage and printBytes go straight to sendBytes and so skip the session and
 * the health callbacks. Coroutines hold the Core by shared pointer, so they can outlast the
 * adapter.
 */
#include "shared/printing/adapter/network_escpos_print_adapter.h"

#include "core/json_readers.h"
#include "shared/printing/adapter/receipt_text_rasterizer.h"
#include "shared/printing/document/escpos_print_payload_decoder.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"
#include "shared/printing/transport/io_printer_print_service.h"
#include "shared/printing/transport/printer_transport_errors.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace quorvale {

// What the adapter and the jobs it prepared share; a job keeps it alive on its own.
struct NetworkESCPOSPrintAdapter::Core {
    // The argument is moved into options first, so the later initialisers must read options and
    // not the emptied parameter.
    explicit Core(NetworkESCPOSPrintAdapterOptions given)
        : options(std::move(given))
        , printService(options.printService ? options.printService
                                            : std::make_shared<IOPrinterPrintService>())
        , logos(options.logoPolicy)
    {
    }

    // Must stay declared before printService and logos: members are initialised in declaration
    // order, and both take their values from here.
    NetworkESCPOSPrintAdapterOptions options;
    std::shared_ptr<PrinterPrintService> printService;
    ESCPOSPrintJobEncoder encoder;
    ReceiptLogoSource logos;
    // Rasterised logos by address, "#" and requested width; never pruned.
    QHash<QString, ESCPOSRasterImage> rasterCache;
};

namespace {

using Core = NetworkESCPOSPrintAdapter::Core;
using CorePtr = std::shared_ptr<Core>;
using Profile = NetworkESCPOSPrinterProfile;
using Settings = NetworkESCPOSPrinterSettings;

constexpr int defaultTimeoutMs = 8000;

// Zero and negative values mean "not set": 0 and -5 both give 8000, while 1 stays 1. There is no
// upper limit.
int effectiveTimeout(int timeoutMs)
{
    return timeoutMs < 1 ? defaultTimeoutMs : timeoutMs;
}

QCoro::Task<Settings> loadSettings()
{
    auto load = Settings::load();
    co_return co_await std::move(load);
}

// False for an empty profile list, so a terminal without profiles is reported the same way as one
// whose profiles cannot print.
bool anyPrintable(const Settings &settings)
{
    return std::any_of(settings.profiles.cbegin(), settings.profiles.cend(),
        [](const Profile &profile) { return profile.canPrint(); });
}

QString targetMessage(const QString &target)
{
    return QStringLiteral("Target printer \"%1\" is not configured or is unavailable on this "
                          "terminal.")
        .arg(target);
}

// Why a profile that cannot print is refused. The adapter's reason is empty while another
// profile can print; the profile itself is named then, so the error always says something.
QString cannotPrintMessage(const Settings &settings, const Profile &profile)
{
    return anyPrintable(settings) ? targetMessage(profile.name)
                                  : NetworkESCPOSPrintAdapter::noPrinterMessage();
}

// Connects without sending the job's bytes, which lets openJob report a failure as one from before
// the send. Network profiles leave the switch for the TCP call below; keep the cases in step with
// sendBytes, which routes by the same connection type.
QCoro::Task<std::unique_ptr<PrinterPrintSession>> openSession(
    CorePtr core, Profile profile, int timeoutMs)
{
    const int timeout = effectiveTimeout(timeoutMs);
    PrinterPrintService &service = *core->printService;
    switch (profile.connectionType) {
    case POSPrinterConnectionType::usb: {
        auto open = service.openEscPosUsb(profile.usbDeviceId, timeout);
        co_return co_await std::move(open);
    }
    case POSPrinterConnectionType::bluetooth: {
        auto open = service.openEscPosBluetooth(profile.bluetoothAddress, timeout);
        co_return co_await std::move(open);
    }
    case POSPrinterConnectionType::network:
        break;
    }
    auto open = service.openEscPosTcp(profile.host, profile.port, timeout);
    co_return co_await std::move(open);
}

// Sends in a single call without a session of its own to close. sendJob falls back to it when the
// job was never opened; the test page and printBytes use nothing else. Errors of the transport
// leave here unwrapped, and no callback is told.
QCoro::Task<> sendBytes(CorePtr core, QByteArray bytes, Profile profile, int timeoutMs)
{
    const int timeout = effectiveTimeout(timeoutMs);
    PrinterPrintService &service = *core->printService;
    switch (profile.connectionType) {
    case POSPrinterConnectionType::usb: {
        auto print = service.printEscPosUsb(std::move(bytes), profile.usbDeviceId, timeout);
        co_await std::move(print);
        co_return;
    }
    case POSPrinterConnectionType::bluetooth: {
        auto print
            = service.printEscPosBluetooth(profile.bluetoothAddress, std::move(bytes), timeout);
        co_await std::move(print);
        co_return;
    }
    case POSPrinterConnectionType::network:
        break;
    }
    auto print = service.printEscPosTcp(std::move(bytes), profile.host, profile.port, timeout);
    co_await std::move(print);
}

// Returns a document the encoder can print. An unstructured document is returned untouched when
// the encoder can take it as it is; otherwise it is first converted to blocks. Blocks are then
// handled one by one in order, so the output keeps the sequence of the receipt even where one text
// block becomes several rasters.
QCoro::Task<ESCPOSPrinterDocument> resolveDocument(
    CorePtr core, ESCPOSPrinterDocument document, int paperWidthMm)
{
    if (!document.isStructured()) {
        if (core->encoder.canEncodeDocumentNatively(document))
            co_return document;
        document = core->encoder.structuredLegacyDocument(document);
    }
    QList<ESCPOSDocumentBlock> blocks;
    for (ESCPOSDocumentBlock block : std::as_const(document.blocks)) {
        const bool isImage = block.type == QLatin1String("image");
        if (isImage && !block.imageUrl.isEmpty()) {
            // The width belongs to the key because the raster is made for it: one logo asked for
            // at 384 and at 576 dots takes two entries.
            const QString key
                = block.imageUrl + QLatin1Char('#') + QString::number(block.imageWidthDots);
            // The hit is copied into the block before anything is awaited. Do not keep this
            // iterator across a co_await, since another job may insert meanwhile and invalidate
            // it.
            const auto cached = core->rasterCache.constFind(key);
            if (cached != core->rasterCache.constEnd()) {
                block.raster = *cached;
            } else {
                try {
                    auto make = core->logos.rasterize(block.imageUrl, block.imageWidthDots);
                    const ESCPOSRasterImage raster = co_await std::move(make);
                    // Only successes are stored, so a logo that failed is tried again the next
                    // time a block asks for it. Two jobs that miss at the same moment both
                    // download, and the later insert replaces the earlier one.
                    core->rasterCache.insert(key, raster);
                    block.raster = raster;
                } catch (...) {
                    // The block prints its text instead; the job goes on.
                }
            }
        }
        // An image that has its raster is kept as it is. One without, for lack of an address or
        // after a failed download, stays only if the encoder accepts it natively; otherwise it
        // goes on to the text path below.
        if ((isImage && block.raster) || core->encoder.canEncodeBlockNatively(block)) {
            blocks.append(block);
            continue;
        }
        // Text taller than one raster may be continues in further rasters.
        for (ESCPOSRasterImage &raster :
            ReceiptTextRasterizer::rasterizeTextBlock(block, paperWidthMm)) {
            // A fresh block carries over the alignment only; the text is now in the pixels and
            // must not be printed a second time.
            ESCPOSDocumentBlock image;
            image.type = QStringLiteral("image");
            image.align = block.align;
            image.raster = std::move(raster);
            blocks.append(std::move(image));
        }
    }
    co_return document.withBlocks(std::move(blocks));
}

// The state the three operations of one prepared job share.
struct PreparedJob {
    CorePtr core;
    Profile profile;
    int timeoutMs = defaultTimeoutMs;
    QByteArray bytes;
    std::shared_ptr<PrinterPrintSession> session;

    void tellHealthy() const
    {
        // The callbacks are optional, and calling an empty std::function would throw.
        if (core->options.onPrinterHealthy)
            core->options.onPrinterHealthy(profile.id);
    }
    void tellFailure(std::exception_ptr error) const
    {
        if (core->options.onPrinterFailure)
            core->options.onPrinterFailure(profile.id, printerErrorText(error));
    }
};

QCoro::Task<> openJob(std::shared_ptr<PreparedJob> job)
{
    // A session that is already there is kept, which makes a repeated open harmless and avoids a
    // second connection that nobody would close.
    if (job->session)
        co_return;
    std::exception_ptr failure;
    try {
        auto open = openSession(job->core, job->profile, job->timeoutMs);
        job->session = co_await std::move(open);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The health callback gets the text of the original error; the caller gets the preflight form,
    // which tells it that no byte of this job was sent.
    job->tellFailure(failure);
    throw NetworkESCPOSPrintAdapter::preflightException(failure, job->profile.connectionType);
}

QCoro::Task<> sendJob(std::shared_ptr<PreparedJob> job)
{
    std::exception_ptr failure;
    try {
        // The local copy keeps the session alive while the write is awaited, even if closeJob
        // empties the job's pointer in the meantime.
        if (const std::shared_ptr<PrinterPrintSession> session = job->session) {
            auto write = session->write(job->bytes);
            co_await std::move(write);
        } else {
            auto print = sendBytes(job->core, job->bytes, job->profile, job->timeoutMs);
            co_await std::move(print);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rethrown as it is and not as a preflight exception: part of the bytes may already be on
        // paper, so the caller must not take this for a job that can be repeated freely.
        job->tellFailure(failure);
        std::rethrow_exception(failure);
    }
    // Outside the try block, so an exception from the callback itself is not recorded as a failure
    // of the printer.
    job->tellHealthy();
}

QCoro::Task<> closeJob(std::shared_ptr<PreparedJob> job)
{
    // The session is taken out of the job before the wait. A second close then finds nothing to
    // do, and a later open makes a new session instead of reusing one that is closing.
    const std::shared_ptr<PrinterPrintSession> session = std::move(job->session);
    job->session.reset();
    if (session) {
        auto close = session->close();
        co_await std::move(close);
    }
}

QCoro::Task<std::optional<POSPreparedPrintJob>> prepareJob(CorePtr core, POSLocalQueueTask task)
{
    auto load = loadSettings();
    const Settings settings = co_await std::move(load);
    // Routing comes before rendering, so a job that no usable profile can take fails without
    // downloading a logo.
    const QJsonObject payload = NetworkESCPOSPrintAdapter::payloadFromTask(task);
    const std::optional<Profile> profile = settings.resolveProfileForPayload(payload);
    if (!profile) {
        QJsonValue target = payload.value(QLatin1String("printer_name"));
        // The id is used for the message only when the name is missing or null. A name that is
        // present but gives no text leads to the general message instead.
        if (target.isUndefined() || target.isNull())
            target = payload.value(QLatin1String("printer_id"));
        const QString name = json::text(target);
        throw PrinterStateException(name.isEmpty()
                ? QStringLiteral("No local printer matches this print job.")
                : targetMessage(name));
    }
    if (!profile->canPrint())
        throw PrinterStateException(cannotPrintMessage(settings, *profile));

    // The same width must go to resolveDocument and to encodeDocument, because the text rasters
    // are made for the paper they are encoded for.
    const int paperWidthMm = posPrinterPaperWidthMillimeters(profile->paperWidth);
    auto resolve
        = resolveDocument(core, ESCPOSPrintPayloadDecoder::documentFromTask(task), paperWidthMm);
    const ESCPOSPrinterDocument document = co_await std::move(resolve);

    auto job = std::make_shared<PreparedJob>();
    job->core = core;
    job->profile = *profile;
    job->timeoutMs = settings.timeoutMs;
    job->bytes = core->encoder.encodeDocument(document, paperWidthMm);
    // Each closure holds the job by shared pointer and passes it on by value, so a running
    // operation keeps bytes, profile and Core alive after the prepared job is destroyed.
    co_return POSPreparedPrintJob([job] { return sendJob(job); }, [job] { return openJob(job); },
        [job] { return closeJob(job); });
}

} // namespace

NetworkESCPOSPrintAdapter::NetworkESCPOSPrintAdapter(NetworkESCPOSPrintAdapterOptions options)
    : m_core(std::make_shared<Core>(std::move(options)))
{
}

NetworkESCPOSPrintAdapter::~NetworkESCPOSPrintAdapter() = default;

QString NetworkESCPOSPrintAdapter::noPrinterMessage()
{
    return QStringLiteral("No enabled local ESC/POS printer is configured on this terminal.");
}

QCoro::Task<bool> NetworkESCPOSPrintAdapter::isAvailable()
{
    auto load = loadSettings();
    const Settings settings = co_await std::move(load);
    co_return anyPrintable(settings);
}

QCoro::Task<QString> NetworkESCPOSPrintAdapter::unavailableReason()
{
    auto load = loadSettings();
    const Settings settings = co_await std::move(load);
    // Applies the same test as isAvailable but loads the settings again, so the two answers can
    // differ if the settings change between the calls.
    co_return anyPrintable(settings) ? QString() : noPrinterMessage();
}

QCoro::Task<QSet<qint64>> NetworkESCPOSPrintAdapter::readyPrinterIds()
{
    // Taken before the first wait; from here on the coroutine no longer needs the adapter itself.
    const CorePtr core = m_core;
    // A given loader replaces the settings entirely; its ids are returned without comparing them
    // with the profiles.
    if (core->options.readyPrinterIdsLoader) {
        auto load = core->options.readyPrinterIdsLoader();
        co_return co_await std::move(load);
    }
    auto load = loadSettings();
    const Settings settings = co_await std::move(load);
    QSet<qint64> ids;
    for (const Profile &profile : settings.profiles) {
        if (!profile.canPrint())
            continue;
        // Profiles made on the terminal have no numeric id; only the service's printers count.
        bool ok = false;
        // For example " 12 " gives 12, while "0", "-3" and "till-a" are left out.
        const qint64 id = profile.id.trimmed().toLongLong(&ok, 10);
        if (ok && id > 0)
            ids.insert(id);
    }
    co_return ids;
}

QCoro::Task<std::optional<POSPreparedPrintJob>> NetworkESCPOSPrintAdapter::preparePrintJob(
    POSLocalQueueTask task)
{
    auto prepare = prepareJob(m_core, std::move(task));
    co_return co_await std::move(prepare);
}

QCoro::Task<> NetworkESCPOSPrintAdapter::printJob(POSLocalQueueTask task)
{
    auto prepare = prepareJob(m_core, std::move(task));
    const std::optional<POSPreparedPrintJob> job = co_await std::move(prepare);
    if (!job)
        co_return;
    // The error is stored because co_await is not allowed inside a catch handler, and the close
    // below has to be awaited after a failure too.
    std::exception_ptr failure;
    try {
        auto open = job->open();
        co_await std::move(open);
        auto send = job->send();
        co_await std::move(send);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        auto close = job->close();
        co_await std::move(close);
    } catch (...) {
        // The first error wins: a failed close must not hide why the open or send failed.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NetworkESCPOSPrintAdapter::printTestPage(
    NetworkESCPOSPrinterProfile profile, QString terminalName)
{
    const CorePtr core = m_core;
    auto load = loadSettings();
    // Loaded for the time-out and the wording of the refusal. The profile printed on is the
    // caller's, which need not be among the saved ones.
    const Settings settings = co_await std::move(load);
    if (!profile.canPrint())
        throw PrinterStateException(cannotPrintMessage(settings, profile));
    const int paperWidthMm = posPrinterPaperWidthMillimeters(profile.paperWidth);
    auto resolve = resolveDocument(
        core, core->encoder.testPageDocument(paperWidthMm, terminalName), paperWidthMm);
    const ESCPOSPrinterDocument document = co_await std::move(resolve);
    auto send = sendBytes(
        core, core->encoder.encodeDocument(document, paperWidthMm), profile, settings.timeoutMs);
    co_await std::move(send);
}

QCoro::Task<> NetworkESCPOSPrintAdapter::printBytes(
    QByteArray bytes, NetworkESCPOSPrinterProfile profile, int timeoutMs)
{
    auto send = sendBytes(m_core, std::move(bytes), std::move(profile), timeoutMs);
    co_await std::move(send);
}

QCoro::Task<ESCPOSPrinterDocument> NetworkESCPOSPrintAdapter::resolveDocumentForPrinting(
    ESCPOSPrinterDocument document, int paperWidthMm)
{
    auto resolve = resolveDocument(m_core, std::move(document), paperWidthMm);
    co_return co_await std::move(resolve);
}

QJsonObject NetworkESCPOSPrintAdapter::payloadFromTask(const POSLocalQueueTask &task)
{
    QJsonParseError error;
    // Text that cannot be parsed gives an empty object and no error, so prepareJob goes on and the
    // profile lookup decides. With {"payload":{"a":1},"b":2} the result is {"a":1}; with
    // {"payload":"x"} it is the whole object.
    const QJsonDocument document = QJsonDocument::fromJson(task.payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonValue payload = object.value(QLatin1String("payload"));
    return payload.isObject() ? payload.toObject() : object;
}

POSPrintPreflightException NetworkESCPOSPrintAdapter::preflightException(
    std::exception_ptr error, POSPrinterConnectionType connectionType)
{
    QString code;
    QString message;
    try {
        // Rethrowing is how the type behind an exception_ptr is found; each handler below maps one
        // type to a code and a message.
        std::rethrow_exception(error);
    } catch (const PrinterHostChannelException &e) {
        code = e.code();
        message = e.message().trimmed().isEmpty() ? e.code() : e.message();
    } catch (const PrinterTimeoutException &e) {
        code = QStringLiteral("PRINTER_CONNECT_TIMEOUT");
        message = e.text();
    } catch (const PrinterUnsupportedException &e) {
        code = QStringLiteral("PRINTER_TRANSPORT_UNSUPPORTED");
        message = e.text();
    } catch (...) {
        // Leaves the code empty on purpose of the fallback below, which then supplies
        // PRINTER_CONNECT_FAILED.
        message = printerErrorText(std::current_exception());
    }

    static const QRegularExpression outside(QStringLiteral("[^A-Z0-9_.-]+"));
    // Upper-casing must come before the replacement, or lower-case letters would count as foreign
    // characters. A whole run becomes one underscore: "usb open: denied" gives "USB_OPEN_DENIED".
    code = code.trimmed().toUpper().replace(outside, QStringLiteral("_"));
    // A code of 65 characters is replaced and not cut, since a shortened code could read as a
    // different one.
    if (code.isEmpty() || code.size() > 64)
        code = QStringLiteral("PRINTER_CONNECT_FAILED");
    message = message.trimmed();
    if (message.isEmpty())
        message = QStringLiteral("The printer is not reachable.");
    // Cuts to 400 UTF-16 units, or to 399 when the last one kept would be the first half of a
    // surrogate pair, so no broken character ends the message.
    if (message.size() > 400)
        message.truncate(message.at(399).isHighSurrogate() ? 399 : 400);
    const QString stage = connectionType == POSPrinterConnectionType::usb
        ? QStringLiteral("preflight")
        : QStringLiteral("connect");
    return POSPrintPreflightException(stage, code, message);
}

} // namespace quorvale
