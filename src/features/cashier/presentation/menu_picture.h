#pragma once

#include <QString>
#include <QUrl>

namespace quorvale {

// Where a picture named by the catalog (a dish, a set component) is loaded from: only an http or
// https address with a host, a protocol-relative one ("//host/...") taken as https. Anything
// else (file:, qrc:, data: ...) gives an empty address, which the views show as a picture that
// failed to load: the catalog never makes the terminal read its own files.
QUrl menuPictureUrl(const QString &address);

} // namespace quorvale
