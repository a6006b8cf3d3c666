/*
 * Filters picture addresses by scheme and host; the https prefix goes on before parsing, because
 * "//host/a.png" has no scheme to check until then.
 */
#include "features/cashier/presentation/menu_picture.h"

namespace quorvale {

QUrl menuPictureUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.startsWith(QLatin1String("//")))
        text.prepend(QLatin1String("https:"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

} // namespace quorvale
