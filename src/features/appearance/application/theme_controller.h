#pragma once

#include "core/scope.h"
#include "shared/theme/cashier_skin_theme.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace quorvale {

class ThemeRepository;

struct ThemeState {
    // The skin stored on this device.
    QString savedThemeKey = QStringLiteral("classic_blue");
    // The skin on screen: the previewed one while a skin is being tried, else the saved one.
    QString previewThemeKey = QStringLiteral("classic_blue");
    bool isLoading = true;
    bool isSaving = false;

    const CashierSkinPreset &selectedPreset() const;
    bool hasUnsavedChange() const { return previewThemeKey != savedThemeKey; }

    bool operator==(const ThemeState &) const = default;
};

// The terminal's cashier skin: the stored one, and the one previewed on every screen until it is
// saved, another one is previewed, or the application starts again. Nothing of it follows the
// session, so signing in or out never changes the skin.
class ThemeController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString savedThemeKey READ savedThemeKey NOTIFY stateChanged)
    Q_PROPERTY(QString previewThemeKey READ previewThemeKey NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY stateChanged)
    Q_PROPERTY(bool hasUnsavedChange READ hasUnsavedChange NOTIFY stateChanged)
public:
    // Reads the stored key once the event loop runs; without a repository it keeps the default.
    explicit ThemeController(ThemeRepository *repository = nullptr, QObject *parent = nullptr);

    const ThemeState &state() const { return m_state; }
    QString savedThemeKey() const { return m_state.savedThemeKey; }
    QString previewThemeKey() const { return m_state.previewThemeKey; }
    bool isLoading() const { return m_state.isLoading; }
    bool isSaving() const { return m_state.isSaving; }
    bool hasUnsavedChange() const { return m_state.hasUnsavedChange(); }

    // Shows a skin on every screen without storing it; an unknown key shows the default skin.
    Q_INVOKABLE void previewTheme(const QString &key);
    // Stores the previewed skin. A failing store ends the save with the stored key unchanged
    // and the failure rethrown.
    QCoro::Task<> savePreview();

signals:
    void stateChanged();

protected:
    void setState(ThemeState state);

private:
    QCoro::Task<> load();

    ThemeRepository *m_repository;
    ThemeState m_state;
};

extern const Provider<ThemeController> themeControllerProvider;

} // namespace quorvale
