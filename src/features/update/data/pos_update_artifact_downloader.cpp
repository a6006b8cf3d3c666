/*
 * Fetches an update package over HTTP into a private folder, continuing a partial file when it
 * can, and gives it its final name only after size and SHA-256 agree. A download shares a Transfer
 * with its reply's signal handlers, which write the body and record the first failure. Once the
 * reply has settled, the coroutine turns that record into a result or an exception. Cancelling
 * reaches the running download through a shared handle, and a stored package can be checked again
 * later.
 */
#include "features/update/data/pos_update_artifact_downloader.h"

#include "features/update/data/pos_update_http_client.h"
#include "shared/data/api/pos_stop_reply.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

namespace {

const QString kBodyEmpty = QStringLiteral("Update response body is empty");
const QString kTooLarge = QStringLiteral("Update exceeds declared size");
const QString kSizeMismatch = QStringLiteral("Downloaded update size does not match");
const QString kChecksumMismatch = QStringLiteral("Downloaded update checksum does not match");

constexpr qint64 kChunkBytes = 256 * 1024;
constexpr qint64 kReadBufferBytes = 2 * 1024 * 1024;
// More than any error page a server sends with a refusal.
constexpr qint64 kRefusedBodyBytes = 64 * 1024;

bool isSymLink(const QString &path)
{
    struct stat info {};
    // lstat examines the link itself, so a link whose target is missing is still found. A path
    // that cannot be examined counts as no link.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

void refuseLink(const QString &path)
{
    if (isSymLink(path))
        throw POSUpdateFileError(QStringLiteral("Update file is a link: ") + QFileInfo(path).fileName());
}

// Opens without following a link; the file is created readable by this user alone.
std::unique_ptr<QFile> openNoFollow(const QString &path, int flags, QIODevice::OpenMode mode)
{
    // O_NOFOLLOW makes the open itself refuse a link, even one put there after an earlier check.
    // It covers only the last part of the path.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw POSUpdateFileError(QStringLiteral("Cannot open update file: ")
                                 + QFileInfo(path).fileName());
    auto file = std::make_unique<QFile>();
    // From here the QFile closes the descriptor; when this open fails, it is closed by hand.
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw POSUpdateFileError(QStringLiteral("Cannot open update file: ")
                                 + QFileInfo(path).fileName());
    }
    return file;
}

void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

// What one download's reply handlers share with the coroutine that waits for it.
struct Transfer {
    std::unique_ptr<QFile> file;
    QString partPath;
    // Length of the partial file: what was found at the start plus what was written since. With
    // 400 bytes found and 100 received, offset is 500 and bodyBytes is 100.
    qint64 offset = 0;
    qint64 bodyBytes = 0;
    qint64 sizeBytes = 0;
    // Stays 0 until the answer's headers have arrived.
    int status = 0;
    qint64 refusedBytes = 0; // of the body of a refused answer
    std::exception_ptr failure;
    POSUpdateArtifactDownloader::Progress onProgress;
};

} // namespace

QString posUpdateDownloadRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

POSUpdateArtifactDownloader::POSUpdateArtifactDownloader(POSUpdateHttpClient &http,
                                                         std::function<QString()> rootFolder)
    : m_http(http), m_rootFolder(std::move(rootFolder))
{
}

POSUpdateArtifactDownloader::~POSUpdateArtifactDownloader()
{
    cancel();
}

QString POSUpdateArtifactDownloader::packageName(const POSUpdateArtifact &artifact)
{
    QString name = artifact.fileName();
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-';
        // Works on UTF-16 units: "pos 1.2+3.apk" becomes "pos_1.2_3.apk", and a character made of
        // two units becomes two underscores.
        if (!keep)
            c = QLatin1Char('_');
    }
    // "." and ".." would name the folder itself or its parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("quorvale-pos-update");
    return name;
}

QString POSUpdateArtifactDownloader::updatesFolder() const
{
    const QString root = m_rootFolder ? m_rootFolder() : QString();
    if (root.isEmpty() || !QDir().mkpath(root))
        throw POSUpdateFileError(QStringLiteral("No folder for updates"));
    const QString folder = QDir(root).filePath(QString::fromLatin1(folderName));
    const QByteArray native = QFile::encodeName(folder);
    // An entry that already exists is let through here and judged by the lstat below.
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw POSUpdateFileError(QStringLiteral("Cannot create the update folder"));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid())
        throw POSUpdateFileError(QStringLiteral("The update folder is not this user's own folder"));
    // Also covers the set-id and sticky bits. A folder found with mode 0755 is narrowed to 0700.
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(native.constData(), S_IRWXU) != 0)
        throw POSUpdateFileError(QStringLiteral("The update folder cannot be made private"));
    return folder;
}

void POSUpdateArtifactDownloader::cancel()
{
    if (!m_running)
        return;
    // Cleared before the reply is stopped, so whatever runs during the stop already finds no
    // running download.
    const std::shared_ptr<CancelHandle> running = std::exchange(m_running, nullptr);
    running->cancelled = true;
    if (running->reply && !running->reply->isFinished())
        posStopReply(running->reply);
}

QCoro::Task<QString> POSUpdateArtifactDownloader::sha256OfFile(QString path)
{
    std::unique_ptr<QFile> file = openNoFollow(path, O_RDONLY, QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 sinceYield = 0;
    for (;;) {
        const qint64 n = file->read(buffer.data(), buffer.size());
        if (n < 0)
            throw POSUpdateFileError(QStringLiteral("Cannot read update file"));
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        // With full reads of 1 MiB, the loop yields after every sixteenth.
        sinceYield += n;
        // Other work of the event loop runs between slices of a large package.
        if (sinceYield >= 16 * 1024 * 1024) {
            sinceYield = 0;
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
    }
    co_return QString::fromLatin1(hash.result().toHex());
}

// The cheap checks come first, so a package of the wrong name or size is turned down without being
// read. A folder or file that cannot be used throws instead of giving false.
QCoro::Task<bool> POSUpdateArtifactDownloader::isIntact(POSDownloadedArtifact downloaded) const
{
    const QString folder = updatesFolder();
    const QFileInfo info(downloaded.path);
    if (info.absolutePath() != QFileInfo(folder).absoluteFilePath()
        || info.fileName() != packageName(downloaded.artifact) || isSymLink(downloaded.path)
        || !info.isFile() || info.size() != downloaded.artifact.sizeBytes)
        co_return false;
    auto hashing = sha256OfFile(downloaded.path);
    const QString actual = co_await std::move(hashing);
    co_return actual == downloaded.artifact.sha256.toLower();
}

QCoro::Task<POSDownloadedArtifact> POSUpdateArtifactDownloader::download(POSUpdateArtifact artifact,
                                                                         Progress onProgress)
{
    // Must come before the files are touched, as the older download may be writing to the same
    // partial file.
    cancel();
    const QString folder = updatesFolder();
    const QString name = packageName(artifact);
    const QString finalPath = QDir(folder).filePath(name);
    const QString partPath = finalPath + QStringLiteral(".part");
    // exists() follows links and misses one without a target, hence the second test. A package
    // stored earlier under this name is gone from here on, even if the new download fails.
    if (QFileInfo::exists(finalPath) || isSymLink(finalPath)) {
        if (!QFile::remove(finalPath))
            throw POSUpdateFileError(QStringLiteral("Cannot replace the update file"));
    }
    // Checked before the size is read below, which would otherwise be that of the link's target.
    refuseLink(partPath);

    auto transfer = std::make_shared<Transfer>();
    transfer->partPath = partPath;
    transfer->sizeBytes = artifact.sizeBytes;
    transfer->onProgress = std::move(onProgress);
    const QFileInfo partial(partPath);
    transfer->offset = partial.exists() ? partial.size() : 0;
    // For a declared size of 1000, a partial file of 400 bytes is continued, while one of 1000 or
    // more is dropped because nothing would be left to request.
    if (transfer->offset < 0 || transfer->offset >= artifact.sizeBytes) {
        removeQuietly(partPath);
        transfer->offset = 0;
    }

    auto handle = std::make_shared<CancelHandle>();
    m_running = handle;

    // The bytes as stored: a body the HTTP layer decompressed would not match the offsets.
    QList<std::pair<QByteArray, QByteArray>> headers{{"Accept", "application/octet-stream"},
                                                     {"Accept-Encoding", "identity"}};
    if (transfer->offset > 0)
        headers.append({"Range", "bytes=" + QByteArray::number(transfer->offset) + '-'});
    QNetworkReply *reply = m_http.get(artifact.downloadUrl, headers);
    // The network waits while the disk catches up; the answer never piles up in memory.
    reply->setReadBufferSize(kReadBufferBytes);
    handle->reply = reply;
    POSUpdateReplyOwner owner{reply};

    // Called from inside the reply's own signals, where the transfer may have ended already.
    auto fail = [transfer, reply](std::exception_ptr error) {
        // The first failure is kept, since stopping the reply can bring further errors that would
        // hide the cause.
        if (!transfer->failure)
            transfer->failure = error;
        posStopReply(reply);
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply, fail] {
        const int status = posUpdateHttpStatus(reply);
        // The signal can come more than once; only the first real status is acted on, so the file
        // is opened once.
        if (transfer->status != 0 || status == 0 || transfer->failure)
            return;
        transfer->status = status;
        if (status != 200 && status != 206) {
            // Refused; the body is read past (aborting here would race the HTTP layer's own
            // error for the status).
            transfer->failure = std::make_exception_ptr(POSUpdateHttpError(
                POSUpdateHttpError::Kind::status,
                QStringLiteral("Update server answered with status %1").arg(status), status));
            return;
        }
        // A 200 to a ranged request is the whole package again.
        if (status == 200 && transfer->offset > 0) {
            removeQuietly(transfer->partPath);
            transfer->offset = 0;
        }
        // An exception must not pass through Qt's signal delivery, so it is recorded and thrown
        // later by the coroutine.
        try {
            transfer->file = transfer->offset == 0
                ? openNoFollow(transfer->partPath, O_WRONLY | O_CREAT | O_TRUNC,
                               QIODevice::WriteOnly)
                : openNoFollow(transfer->partPath, O_WRONLY | O_CREAT | O_APPEND,
                               QIODevice::WriteOnly | QIODevice::Append);
        } catch (...) {
            fail(std::current_exception());
        }
    });
    auto drain = [transfer, reply, handle, fail] {
        const bool refused = transfer->status != 0 && transfer->status != 200
            && transfer->status != 206;
        if (refused && reply->isReadable()) {
            // The body of a refused answer: unread, it would hold the transfer until the
            // receive time-out; a long one is cut off.
            transfer->refusedBytes += reply->skip(reply->bytesAvailable());
            if (transfer->refusedBytes > kRefusedBodyBytes)
                posStopReply(reply);
            return;
        }
        if (!transfer->file || transfer->failure || handle->cancelled)
            return;
        while (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kChunkBytes);
            if (chunk.isEmpty())
                break;
            // A short write, as on a full disk, counts as a failure.
            if (transfer->file->write(chunk) != chunk.size()) {
                fail(std::make_exception_ptr(
                    POSUpdateFileError(QStringLiteral("Cannot write update file"))));
                return;
            }
            // Counted before the size test, so an oversized answer leaves a partial file longer
            // than declared, which the next download of that size discards.
            transfer->offset += chunk.size();
            transfer->bodyBytes += chunk.size();
            if (transfer->offset > transfer->sizeBytes) {
                fail(std::make_exception_ptr(POSUpdateFileError(kTooLarge)));
                return;
            }
            if (transfer->onProgress) {
                try {
                    transfer->onProgress({transfer->offset, transfer->sizeBytes, false});
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
            }
            // The progress callback may have cancelled this download, so both flags are looked at
            // again after each chunk.
            if (handle->cancelled || transfer->failure)
                return;
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    // Taken before waiting, because the downloader may be destroyed meanwhile. Until it is tested
    // below, no member may be touched.
    const std::weak_ptr<int> life = m_life;
    auto settling = posUpdateReplySettled(reply);
    co_await std::move(settling);
    if (life.expired())
        throw POSUpdateHttpError(POSUpdateHttpError::Kind::cancelled,
                                 QStringLiteral("Update download cancelled"));
    // Picks up bytes still buffered when the reply settled; the file must stay open until then.
    drain();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (transfer->file) {
        transfer->file->flush();
        transfer->file->close();
    }
    // A newer download may have put its own handle here, which must stay.
    if (m_running == handle)
        m_running.reset();

    // The order matters: a recorded failure or a cancellation also stops the reply, so the
    // transport error is looked at last, or it would hide the real reason.
    if (transfer->failure)
        std::rethrow_exception(transfer->failure);
    if (handle->cancelled)
        throw POSUpdateHttpError(POSUpdateHttpError::Kind::cancelled,
                                 QStringLiteral("Update download cancelled"));
    if (reply->error() != QNetworkReply::NoError || transfer->status == 0)
        throw POSUpdateHttpClient::transportError(reply);
    if (transfer->bodyBytes == 0)
        throw POSUpdateFileError(kBodyEmpty);
    // Only a short file gets here. It is kept, so the next download can continue from its end.
    if (transfer->offset != artifact.sizeBytes)
        throw POSUpdateFileError(kSizeMismatch);
    // Tells that all bytes have arrived; the checksum is still to be compared.
    if (transfer->onProgress)
        transfer->onProgress({transfer->offset, artifact.sizeBytes, true});

    // Hashes the whole file, including bytes from an earlier run, so leftovers of another package
    // under the same name show up here. Only local values are used after this wait.
    auto hashing = sha256OfFile(partPath);
    const QString actual = co_await std::move(hashing);
    if (actual != artifact.sha256.toLower()) {
        // Nothing tells which bytes are wrong, so the next download has to start from zero.
        removeQuietly(partPath);
        throw POSUpdateFileError(kChecksumMismatch);
    }
    // Both names lie in the same folder, so the rename happens in one step and the final name
    // never shows a half-written package.
    if (::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(finalPath).constData())
        != 0)
        throw POSUpdateFileError(QStringLiteral("Cannot store the verified update"));
    co_return POSDownloadedArtifact{finalPath, artifact};
}

} // namespace quorvale
