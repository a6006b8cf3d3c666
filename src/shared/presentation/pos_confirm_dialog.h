#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQmlComponent;
class QQuickItem;

namespace quorvale {

// The standard confirmation. The texts are translated by the caller; `icon` and `confirmIcon`
// are PosIcon names; `destructive` turns the accent red; `extraContent` is shown under the
// message when given; `objectName` names the dialog instead of "pos-confirm-dialog". True only
// when the confirm button was pressed: cancel, the header's close button, a tap outside and
// Escape all give false.
//
// The arguments are positional on purpose: g++ 12 destroys an aggregate temporary twice when it
// is built inside a co_await expression (`co_await f({.title = ...})`).
QCoro::Task<bool> showPosConfirmDialog(QPointer<QQuickItem> context, QString title,
                                       QString subtitle, QString message, QString icon,
                                       QString confirmLabel, QString cancelLabel,
                                       QString confirmIcon = QStringLiteral("check_circle"),
                                       bool destructive = false,
                                       QPointer<QQmlComponent> extraContent = nullptr,
                                       QString objectName = {});

} // namespace quorvale
