#include "shared/theme/pos_theme.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quorvale {

namespace {

// Every text of the process, also a plain Text item outside the controls, uses the terminal's
// font families. It has to happen before the first window exists: controls do not pick up a
// later change of the application font.
void applyPosApplicationFont()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QFont font = QGuiApplication::font();
    font.setFamilies(posFontFamilies());
    QGuiApplication::setFont(font);
}

} // namespace

PosTheme::PosTheme(QObject *parent)
    : QObject(parent), m_data(buildPOSTheme(QString())), m_to(m_data.skin)
{
    m_skinKey = cashierSkinPresetByKey(QString()).key;
    m_transition.setDuration(transitionMs);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { applySkin(m_from.lerp(m_to, t.toDouble())); });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] { applySkin(m_to); });
}

PosTheme *PosTheme::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    auto *theme = new PosTheme(nullptr);
    if (Scope *dependencies = Scope::of(engine)) {
        const PosTextSource &skin = dependencies->read(posShownSkinSourceProvider);
        // The skin on screen when the first window opens is there from the start.
        theme->showSkinAtOnce(skin.current());
        theme->follow(skin);
    }
    return theme;
}

void PosTheme::follow(const PosTextSource &skin)
{
    skin.watch(this, [this](const QString &key) { showSkin(key); });
    showSkin(skin.current());
}

void PosTheme::showSkin(const QString &key)
{
    const CashierSkinPreset &preset = cashierSkinPresetByKey(key);
    if (preset.key == m_skinKey)
        return;
    m_skinKey = preset.key;
    emit skinKeyChanged();
    // A change during a change starts from the colours on screen.
    m_transition.stop();
    m_from = m_data.skin;
    m_to = preset.theme;
    m_transition.start();
}

void PosTheme::showSkinAtOnce(const QString &key)
{
    const CashierSkinPreset &preset = cashierSkinPresetByKey(key);
    m_transition.stop();
    if (preset.key != m_skinKey) {
        m_skinKey = preset.key;
        emit skinKeyChanged();
    }
    m_to = preset.theme;
    applySkin(preset.theme);
}

void PosTheme::applySkin(const CashierSkinTheme &skin)
{
    if (skin == m_data.skin)
        return;
    m_data = posThemeForSkin(skin);
    emit colorsChanged();
}

QFont PosTheme::bodyFont() const
{
    // Only families and size: controls keep the weight their style gives them.
    QFont font;
    font.setFamilies(m_data.fontFamilies);
    font.setPixelSize(m_data.body.pixelSize);
    return font;
}

Q_COREAPP_STARTUP_FUNCTION(applyPosApplicationFont)

} // namespace quorvale
