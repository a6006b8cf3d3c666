#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quorvale {

// The stand-in for a dialog that is not in this build yet: it names what it was opened for and
// what will come in its place, and closes with its Close button. `titleKey` is a translation key;
// the message is inline text in English, Spanish and Chinese ({0} stands for `subject`).
// Completes when it is closed.
QCoro::Task<> showPosPlaceholderDialog(QPointer<QQuickItem> context, QString icon,
    QString titleKey, QString messageEn, QString messageEs, QString messageZh,
    QString subject = {}, bool closesOnOutsideTap = true);

} // namespace quorvale
