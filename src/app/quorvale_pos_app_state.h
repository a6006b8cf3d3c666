#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

class Scope;

// State of the root view: follows the cashier language for the window's locale and layout
// direction, and watches the application lifecycle for the whole run.
class QuorvalePOSAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
public:
    explicit QuorvalePOSAppState(QObject *parent = nullptr);

    QString localeName() const;
    bool rightToLeft() const;

    // The session gate's language callback.
    Q_INVOKABLE void chooseLanguage(const QString &code);

signals:
    void localeChanged();

protected:
    void classBegin();

private:
    Scope *scope() const;
    void onApplicationStateChanged(Qt::ApplicationState state);
    bool m_connected = false;
};

// Shows the window full screen; on this platform that is all the hook does.
void enablePOSFullscreen();
// Asks the desktop to keep the screen awake for the whole run; every failure is ignored.
void enableWakeLock();

} // namespace quorvale
