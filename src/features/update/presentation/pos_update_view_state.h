#pragma once

#include "features/update/application/pos_update_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorvale {

// What every update view's state shares: the controller it watches, the language of its texts,
// and a change signal on either.
class POSUpdateViewState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(PosUpdateController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
public:
    explicit POSUpdateViewState(QObject *parent = nullptr);

    PosUpdateController *controller() const { return m_controller; }
    void setController(PosUpdateController *controller);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    // The installed version, or "Unknown" before it is known.
    static QString installedVersionText(const QString &langCode, const PosUpdateState &state);

signals:
    void changed();

protected:
    // The controller's record; the first state without a controller.
    const PosUpdateState &state() const;
    QString text(const char *en, const char *es, const char *zh) const;

private:
    QPointer<PosUpdateController> m_controller;
    QString m_langCode = QStringLiteral("en");
};

} // namespace quorvale
