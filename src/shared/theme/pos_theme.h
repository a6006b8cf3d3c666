#pragma once

#include "core/pos_text_source.h"
#include "core/scope.h"
#include "shared/theme/pos_theme_data.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>

namespace quorvale {

// The key of the skin on screen (a previewed one while a skin is tried). Defined by the feature
// that owns the skin choice.
extern const Provider<PosTextSource> posShownSkinSourceProvider;

// The theme every screen reads, as the QML singleton `PosTheme`: it follows the skin that the
// theme controller shows (a previewed one too) and moves the colours to a new skin over 200 ms.
// A theme that follows no controller shows the default skin.
class PosTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString skinKey READ skinKey NOTIFY skinKeyChanged)

    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryDeep READ primaryDeep NOTIFY colorsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor border READ border NOTIFY colorsChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY colorsChanged)
    // What the back-office pages call the skin's other colours, mapped once onto the seven: a
    // selected or highlighted row takes the tint, a soft surface the background, strong text
    // the ink.
    Q_PROPERTY(QColor selection READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor highlight READ surfaceTint NOTIFY colorsChanged)
    Q_PROPERTY(QColor softSurface READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor strong READ ink NOTIFY colorsChanged)

    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)

    Q_PROPERTY(QFont titleLargeFont READ titleLargeFont CONSTANT)
    Q_PROPERTY(QFont titleMediumFont READ titleMediumFont CONSTANT)
    Q_PROPERTY(QFont bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(qreal bodyLineHeight READ bodyLineHeight CONSTANT)
    Q_PROPERTY(QFont buttonFont READ buttonFont CONSTANT)

    Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)
    Q_PROPERTY(int buttonMinimumWidth READ buttonMinimumWidth CONSTANT)
    Q_PROPERTY(int buttonMinimumHeight READ buttonMinimumHeight CONSTANT)
    Q_PROPERTY(int inputHorizontalPadding READ inputHorizontalPadding CONSTANT)
    Q_PROPERTY(int inputVerticalPadding READ inputVerticalPadding CONSTANT)
    Q_PROPERTY(qreal inputFocusedBorderWidth READ inputFocusedBorderWidth CONSTANT)
public:
    static constexpr int transitionMs = 200;

    // No default argument: Qt 6.4 would build a default-constructible singleton itself and never
    // call create().
    explicit PosTheme(QObject *parent);
    static PosTheme *create(QQmlEngine *, QJSEngine *engine);

    // Shows the source's skin from now on.
    void follow(const PosTextSource &skin);
    // Moves to the skin of a key (the default for an unknown key).
    void showSkin(const QString &key);

    // The theme on screen, between two skins while a change is animated.
    const PosThemeData &data() const { return m_data; }
    QString skinKey() const { return m_skinKey; }

    QColor primary() const { return m_data.skin.primary; }
    QColor primaryDeep() const { return m_data.skin.primaryDeep; }
    QColor background() const { return m_data.skin.background; }
    QColor surfaceTint() const { return m_data.skin.surfaceTint; }
    QColor border() const { return m_data.skin.border; }
    QColor ink() const { return m_data.skin.ink; }
    QColor shadow() const { return m_data.skin.shadow; }

    QColor secondary() const { return m_data.secondary; }
    QColor surface() const { return m_data.surface; }
    QColor onPrimary() const { return m_data.filledButtonForeground; }

    QFont titleLargeFont() const { return m_data.titleLarge.font(); }
    QFont titleMediumFont() const { return m_data.titleMedium.font(); }
    QFont bodyFont() const;
    qreal bodyLineHeight() const { return m_data.body.lineHeight; }
    QFont buttonFont() const { return m_data.button.font(); }

    qreal cornerRadius() const { return m_data.cornerRadius; }
    int buttonMinimumWidth() const { return m_data.buttonMinimumSize.width(); }
    int buttonMinimumHeight() const { return m_data.buttonMinimumSize.height(); }
    int inputHorizontalPadding() const { return m_data.inputPadding.left(); }
    int inputVerticalPadding() const { return m_data.inputPadding.top(); }
    qreal inputFocusedBorderWidth() const { return m_data.inputFocusedBorderWidth; }

signals:
    void skinKeyChanged();
    void colorsChanged();

private:
    void showSkinAtOnce(const QString &key);
    void applySkin(const CashierSkinTheme &skin);

    QString m_skinKey;
    PosThemeData m_data;
    CashierSkinTheme m_from;
    CashierSkinTheme m_to;
    QVariantAnimation m_transition;
};

} // namespace quorvale
