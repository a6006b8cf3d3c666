#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace quorvale {

// What the frame shows of the service check: the pill in the top bar and the fact of the side
// pane. `environment` is the login environment of the session's address as the screens read it:
// {"loading": true} while the check runs, {"error": true} when it could not be loaded, else
// {"serverReachable", "displayVersion"}; any of them may carry "credentialHolder", where the
// terminal's credentials are kept (a POSCredentialHolder).
class PosAuthEnvironmentStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap environment READ environment WRITE setEnvironment NOTIFY changed)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // Empty unless the check answered.
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString factIcon READ factIcon NOTIFY changed)
    Q_PROPERTY(QString factValue READ factValue NOTIFY changed)
    // False while the fact's value takes the default text colour.
    Q_PROPERTY(bool factValueColored READ factValueColored NOTIFY changed)
    // The fact of where the credentials are kept; empty while that is not known.
    Q_PROPERTY(QString credentialLabel READ credentialLabel NOTIFY changed)
    Q_PROPERTY(QString credentialValue READ credentialValue NOTIFY changed)
    // Credentials that last for this run only are a warning.
    Q_PROPERTY(bool credentialWarning READ credentialWarning NOTIFY changed)
public:
    enum class State { loading, reachable, unreachable, failed };
    Q_ENUM(State)

    explicit PosAuthEnvironmentStatus(QObject *parent = nullptr);

    QVariantMap environment() const { return m_environment; }
    void setEnvironment(const QVariantMap &environment);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);

    State state() const;
    QColor statusColor() const;
    QString statusText() const;
    QString versionText() const;
    QString factIcon() const;
    QString factValue() const;
    bool factValueColored() const { return state() != State::loading; }
    QString credentialLabel() const;
    QString credentialValue() const;
    bool credentialWarning() const;

signals:
    void changed();

private:
    QVariantMap m_environment;
    QString m_langCode = QStringLiteral("en");
};

} // namespace quorvale
