/*
 * Builds a new random key for a scope from the operating system's generator.
 */
#include "shared/idempotency/pos_idempotency_key.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace quorvale {

QString createPosIdempotencyKey(const QString &scope)
{
    QByteArray bytes(16, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    // The array starts uninitialised, so every byte must be written before encoding; bounded(256)
    // yields 0 to 255.
    for (char &byte : bytes)
        byte = static_cast<char>(generator->bounded(256));
    const QByteArray encoded =
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("pos-") + scope + QLatin1Char('-') + QString::fromLatin1(encoded);
}

} // namespace quorvale
