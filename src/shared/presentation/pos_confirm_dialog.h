#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQmlComponent;
class QQuickItem;

namespace quorvale {

// What the standard confirmation shows; the texts are translated by the caller.
struct PosConfirmDialogOptions {
    QString title;
    QString subtitle;
    QString message;
    QString icon;          // a PosIcon name, in the header and beside the message
    QString confirmLabel;
    QString cancelLabel;
    QString confirmIcon = QStringLiteral("check_circle");
    bool destructive = false; // red accent instead of the skin's primary colour
    QPointer<QQmlComponent> extraContent; // shown under the message when given
};

// True only when the confirm button was pressed; cancel, the header's close button, a tap
// outside and Escape all give false.
QCoro::Task<bool> showPosConfirmDialog(QPointer<QQuickItem> context,
                                       PosConfirmDialogOptions options);

} // namespace quorvale
