/*
 * Holds the cashier skin as one ThemeState value and publishes later changes through setState. The
 * constructor queues load, which makes the stored key both the saved and the shown one;
 * previewTheme changes only the shown key, and savePreview writes that key to the repository.
 * savePreview copies the state afresh after its wait, so a preview chosen meanwhile survives the
 * save.
 */
#include "features/appearance/application/theme_controller.h"

#include "core/pos_async.h"
#include "features/appearance/data/theme_repository.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

const Provider<ThemeController> themeControllerProvider{
    {"themeControllerProvider"}, [](Scope &scope) {
        return std::make_unique<ThemeController>(&scope.read(themeRepositoryProvider));
    }};

const CashierSkinPreset &ThemeState::selectedPreset() const
{
    return cashierSkinPresetByKey(previewThemeKey);
}

ThemeController::ThemeController(ThemeRepository *repository, QObject *parent)
    : QObject(parent), m_repository(repository)
{
    if (!m_repository) {
        m_state.isLoading = false;
        return;
    }
    QTimer::singleShot(0, this, [this] { posSpawn(load()); });
}

void ThemeController::setState(ThemeState state)
{
    // Equal states emit nothing, so stateChanged means that at least one field differs.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QCoro::Task<> ThemeController::load()
{
    // The controller can be destroyed during the wait, so no member may be touched until self is
    // checked.
    QPointer<ThemeController> self(this);
    QString loaded = m_state.savedThemeKey;
    try {
        auto reading = m_repository->loadThemeKey();
        loaded = co_await std::move(reading);
    } catch (...) {
        // An unreadable store leaves the default skin on screen.
    }
    if (!self)
        co_return;
    ThemeState next = m_state;
    next.savedThemeKey = loaded;
    next.previewThemeKey = loaded;
    next.isLoading = false;
    setState(next);
}

void ThemeController::previewTheme(const QString &key)
{
    const QString shown = cashierSkinPresetByKey(key).key;
    if (shown == m_state.previewThemeKey)
        return;
    ThemeState next = m_state;
    next.previewThemeKey = shown;
    setState(next);
}

QCoro::Task<> ThemeController::savePreview()
{
    QPointer<ThemeController> self(this);
    ThemeState saving = m_state;
    saving.isSaving = true;
    setState(saving);
    // The key written is the one marked saved, even when another skin is previewed meanwhile.
    const QString key = m_state.previewThemeKey;
    // Kept until isSaving is cleared, so a failed save does not leave listeners in the saving
    // state.
    std::exception_ptr failure;
    try {
        if (m_repository) {
            auto writing = m_repository->saveThemeKey(key);
            co_await std::move(writing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    ThemeState done = m_state;
    done.isSaving = false;
    // If "a" was sent and "b" previewed meanwhile, "a" becomes the saved key and hasUnsavedChange
    // is true.
    if (!failure)
        done.savedThemeKey = key;
    setState(done);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quorvale
