#pragma once

#include "features/update/domain/pos_update_models.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkReply;

namespace quorvale {

class POSUpdateHttpClient;

// A failure of the package files: the fixed texts of the downloader, or a folder or file that
// may not be used.
class POSUpdateFileError : public std::runtime_error
{
public:
    explicit POSUpdateFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Downloads one package at a time into "quorvale_pos_updates" under its root folder: the body is
// appended to "<name>.part" (resuming from the length already there), checked against the
// declared size and SHA-256, and only then renamed to "<name>". The package is never held in
// memory. The folder is private to this user (0700) and nothing in it may be a symbolic link, so
// no other account can swap the package between its check and its installation.
class POSUpdateArtifactDownloader
{
public:
    using Progress = std::function<void(POSDownloadProgress)>;

    POSUpdateArtifactDownloader(POSUpdateHttpClient &http, std::function<QString()> rootFolder);
    ~POSUpdateArtifactDownloader();

    // Starting a download cancels the one still running.
    QCoro::Task<POSDownloadedArtifact> download(POSUpdateArtifact artifact, Progress onProgress);
    // The running download fails at its next step and keeps its partial file.
    void cancel();

    // The private folder, created when missing; throws POSUpdateFileError when it cannot be made
    // private or is not a folder of this user's.
    QString updatesFolder() const;
    // The file name a package is stored under: the address's file name with every character but
    // A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_".
    static QString packageName(const POSUpdateArtifact &artifact);
    // Lower-case hexadecimal SHA-256 of a file, read as a stream; lets the event loop run between
    // slices. Throws POSUpdateFileError when the file cannot be read.
    static QCoro::Task<QString> sha256OfFile(QString path);

    // Whether a verified package is still the one its artifact names: inside the private folder,
    // no link, the declared size and the checksum.
    QCoro::Task<bool> isIntact(POSDownloadedArtifact downloaded) const;

    static constexpr const char *folderName = "quorvale_pos_updates";

private:
    struct CancelHandle {
        QPointer<QNetworkReply> reply;
        bool cancelled = false;
    };

    POSUpdateHttpClient &m_http;
    std::function<QString()> m_rootFolder;
    std::shared_ptr<CancelHandle> m_running;
    // Lets a download that resumes after the downloader is gone notice it.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

// The per-user folder packages are kept under (the application's cache folder): unlike the
// shared temporary directory, no other account can create or replace files in it.
QString posUpdateDownloadRoot();

} // namespace quorvale
