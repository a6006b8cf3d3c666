/*
 * Turns the login environment map and a language code into the colour, texts and icon names that
 * the sign-in frame shows. Both inputs share one change signal, and the derived values are worked
 * out on each read, so none is cached. state() sorts the map into one of four states, which
 * decides the colour, service text, version and icon. The credential getters read their own key
 * and ignore that state.
 */
#include "features/auth/presentation/pos_auth_environment_status.h"

#include "features/auth/data/pos_secret_store.h"
#include "features/auth/presentation/pos_auth_layout.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

PosAuthEnvironmentStatus::PosAuthEnvironmentStatus(QObject *parent) : QObject(parent)
{
    // The start value equals the map of a running check, so setting {"loading": true} first emits
    // nothing.
    m_environment.insert(QStringLiteral("loading"), true);
}

void PosAuthEnvironmentStatus::setEnvironment(const QVariantMap &environment)
{
    if (environment == m_environment)
        return;
    m_environment = environment;
    emit changed();
}

void PosAuthEnvironmentStatus::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

PosAuthEnvironmentStatus::State PosAuthEnvironmentStatus::state() const
{
    // The error flag wins, even over "loading". A missing key gives an invalid QVariant, which
    // toBool() reads as false.
    if (m_environment.value(QStringLiteral("error")).toBool())
        return State::failed;
    if (m_environment.isEmpty() || m_environment.value(QStringLiteral("loading")).toBool())
        return State::loading;
    // A map that carries only "credentialHolder" ends here as unreachable, because an absent flag
    // counts as false.
    return m_environment.value(QStringLiteral("serverReachable")).toBool() ? State::reachable
                                                                             : State::unreachable;
}

QColor PosAuthEnvironmentStatus::statusColor() const
{
    switch (state()) {
    case State::loading:
        return PosAuthStyle::checking();
    case State::reachable:
        return PosAuthStyle::reachable();
    case State::unreachable:
    case State::failed:
        // There is no default label, so a compiler that checks enum switches can point out a state
        // added later.
        break;
    }
    return PosAuthStyle::unreachable();
}

QString PosAuthEnvironmentStatus::statusText() const
{
    switch (state()) {
    case State::loading:
        return posT(m_langCode, QStringLiteral("login.service_checking"));
    case State::reachable:
        return posT(m_langCode, QStringLiteral("login.service_online"));
    case State::unreachable:
    case State::failed:
        break;
    }
    return posT(m_langCode, QStringLiteral("login.service_offline"));
}

QString PosAuthEnvironmentStatus::versionText() const
{
    // Unreachable still counts as an answer. It may give "-" for a missing version, while an empty
    // string is kept for a check without an answer, which factValue() relies on.
    const State s = state();
    if (s == State::loading || s == State::failed)
        return {};
    const QString version = m_environment.value(QStringLiteral("displayVersion")).toString();
    return version.isEmpty() ? QStringLiteral("-") : version;
}

QString PosAuthEnvironmentStatus::factIcon() const
{
    switch (state()) {
    case State::loading:
        return QStringLiteral("sync");
    case State::reachable:
        return QStringLiteral("cloud_done");
    case State::unreachable:
    case State::failed:
        break;
    }
    return QStringLiteral("cloud_off");
}

QString PosAuthEnvironmentStatus::factValue() const
{
    const QString version = versionText();
    if (version.isEmpty())
        return {};
    return posT(m_langCode, QStringLiteral("login.version"), {{QStringLiteral("version"), version}});
}

namespace {

POSCredentialHolder holderOf(const QVariantMap &environment)
{
    // toInt() gives 0 for a missing or non-numeric entry. The range check takes unknown as the
    // lowest and memory as the highest value, so a holder added after memory reads as unknown
    // until the bound moves.
    const int value = environment.value(QStringLiteral("credentialHolder")).toInt();
    if (value < int(POSCredentialHolder::unknown) || value > int(POSCredentialHolder::memory))
        return POSCredentialHolder::unknown;
    return POSCredentialHolder(value);
}

} // namespace

QString PosAuthEnvironmentStatus::credentialLabel() const
{
    // Empty in the same case as credentialValue(), so label and value appear or vanish together.
    if (holderOf(m_environment) == POSCredentialHolder::unknown)
        return {};
    return posT(m_langCode, QStringLiteral("login.credentials"));
}

QString PosAuthEnvironmentStatus::credentialValue() const
{
    switch (holderOf(m_environment)) {
    case POSCredentialHolder::keychain:
        return posT(m_langCode, QStringLiteral("login.credentials_keychain"));
    case POSCredentialHolder::credentialsFile:
        return posT(m_langCode, QStringLiteral("login.credentials_file"));
    case POSCredentialHolder::memory:
        return posT(m_langCode, QStringLiteral("login.credentials_memory"));
    case POSCredentialHolder::unknown:
        break;
    }
    return {};
}

bool PosAuthEnvironmentStatus::credentialWarning() const
{
    return holderOf(m_environment) == POSCredentialHolder::memory;
}

} // namespace quorvale
