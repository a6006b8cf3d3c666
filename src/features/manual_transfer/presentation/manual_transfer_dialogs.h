#pragma once

#include "shared/presentation/pos_dialogs.h"

namespace quorvale {

// The bank-transfer review for QML, answering through a callback like PosDialogs:
//   review(context, requestId, callback)   the callback gets no value once the dialog closed
class ManualTransferDialogs : public PosDialogs
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ManualTransferDialogs(QJSEngine *engine);
    static ManualTransferDialogs *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE void review(
        QQuickItem *context, qint64 requestId, const QJSValue &callback = QJSValue());
};

} // namespace quorvale
