#pragma once

#include "core/scope.h"

#include <QObject>
#include <QString>

namespace quorvale {

struct ThemeState {
    // The skin on screen: the previewed one while a skin is being tried, else the saved one.
    QString previewThemeKey = QStringLiteral("classic_blue");
    bool operator==(const ThemeState &) const = default;
};

class ThemeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString previewThemeKey READ previewThemeKey NOTIFY stateChanged)
public:
    explicit ThemeController(QObject *parent = nullptr) : QObject(parent) {}
    const ThemeState &state() const { return m_state; }
    QString previewThemeKey() const { return m_state.previewThemeKey; }

signals:
    void stateChanged();

protected:
    void setState(ThemeState state)
    {
        if (state == m_state)
            return;
        m_state = std::move(state);
        emit stateChanged();
    }

private:
    ThemeState m_state;
};

extern const Provider<ThemeController> themeControllerProvider;

} // namespace quorvale
