#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

namespace quorvale {

class Scope;

// State of the root view: follows the cashier language for the window's locale and layout
// direction, says when the window opens, and watches the application lifecycle for the whole
// run.
class QuorvalePOSAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
    // The window opens with its first screen: once the saved session is read, or after
    // `firstScreenGraceMs` with the loading screen when reading it takes longer. A start then
    // draws the screen it shows and not the loading screen before it.
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
public:
    static constexpr int firstScreenGraceMs = 500;

    explicit QuorvalePOSAppState(QObject *parent = nullptr);

    QString localeName() const;
    bool rightToLeft() const;
    bool windowShown() const { return m_windowShown; }

    // The session gate's language callback.
    Q_INVOKABLE void chooseLanguage(const QString &code);

signals:
    void localeChanged();
    void windowShownChanged();

protected:
    void classBegin();

private:
    Scope *scope() const;
    void onApplicationStateChanged(Qt::ApplicationState state);
    void showWindow();
    bool m_connected = false;
    bool m_windowShown = false;
    QTimer m_grace;
    QMetaObject::Connection m_sessionWatch;
};

// Shows the window full screen; on this platform that is all the hook does.
void enablePOSFullscreen();
// Asks the desktop to keep the screen awake for the whole run; every failure is ignored.
void enableWakeLock();

} // namespace quorvale
