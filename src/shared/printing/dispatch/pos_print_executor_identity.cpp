/*
 * Makes the random id this process claims print jobs under and offers it through a provider.
 */
#include "shared/printing/dispatch/pos_print_executor_identity.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace quorvale {

QString posNewPrintExecutorInstanceId()
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    // Base64 turns 3 bytes into 4 characters, so 24 bytes give 32 with no padding left to omit.
    const QByteArray encoded =
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("pos-") + QString::fromLatin1(encoded);
}

const Provider<QString> posPrintExecutorInstanceIdProvider{
    {"posPrintExecutorInstanceIdProvider"},
    [](Scope &) { return std::make_unique<QString>(posNewPrintExecutorInstanceId()); }};

} // namespace quorvale
