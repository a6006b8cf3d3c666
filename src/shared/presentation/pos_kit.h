#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include <algorithm>

namespace quorvale {

// The fixed colours with a meaning and the sizes of the dialog kit, named once. Every other
// colour comes from the cashier skin (PosTheme). Touch targets are sized here and nowhere else.
class PosKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Colours with a meaning.
    Q_PROPERTY(QColor danger READ danger CONSTANT)              // destructive accent, emphasis
    Q_PROPERTY(QColor valueInk READ valueInk CONSTANT)          // values, panel titles
    Q_PROPERTY(QColor secondaryInk READ secondaryInk CONSTANT)  // labels, subtitles
    Q_PROPERTY(QColor outline READ outline CONSTANT)            // panels, plain split cards
    Q_PROPERTY(QColor messageFill READ messageFill CONSTANT)    // confirmation message box
    Q_PROPERTY(QColor highlightFill READ highlightFill CONSTANT) // highlighted split card
    Q_PROPERTY(QColor checkoutLabel READ checkoutLabel CONSTANT)
    Q_PROPERTY(QColor disabledFill READ disabledFill CONSTANT)
    Q_PROPERTY(QColor disabledOutline READ disabledOutline CONSTANT)
    Q_PROPERTY(QColor disabledIcon READ disabledIcon CONSTANT)
    Q_PROPERTY(QColor disabledLabel READ disabledLabel CONSTANT)
    Q_PROPERTY(QColor mutedKeyFace READ mutedKeyFace CONSTANT)
    Q_PROPERTY(QColor mutedKeyLabel READ mutedKeyLabel CONSTANT)
    Q_PROPERTY(QColor softShadow READ softShadow CONSTANT)
    // Sizes.
    Q_PROPERTY(int dialogRadius READ dialogRadius CONSTANT)
    Q_PROPERTY(int dialogScreenMargin READ dialogScreenMargin CONSTANT)
    Q_PROPERTY(int headerHeight READ headerHeight CONSTANT)
    Q_PROPERTY(int iconButtonSize READ iconButtonSize CONSTANT)
    Q_PROPERTY(int iconTileSize READ iconTileSize CONSTANT)
    Q_PROPERTY(int actionButtonHeight READ actionButtonHeight CONSTANT)
    Q_PROPERTY(int bottomButtonHeight READ bottomButtonHeight CONSTANT)
    Q_PROPERTY(int wideButtonHeight READ wideButtonHeight CONSTANT)
    Q_PROPERTY(int pillHeight READ pillHeight CONSTANT)
    Q_PROPERTY(int quickChoiceHeight READ quickChoiceHeight CONSTANT)
    Q_PROPERTY(int selectorHeight READ selectorHeight CONSTANT)
    Q_PROPERTY(int menuRowHeight READ menuRowHeight CONSTANT)
    Q_PROPERTY(int fieldMinHeight READ fieldMinHeight CONSTANT)
    Q_PROPERTY(int keySideGap READ keySideGap CONSTANT)
    Q_PROPERTY(int keyRowGap READ keyRowGap CONSTANT)
public:
    explicit PosKit(QObject *parent = nullptr) : QObject(parent) {}

    static QColor danger() { return QColor::fromRgba(0xFFD92D20); }
    static QColor valueInk() { return QColor::fromRgba(0xFF0F172A); }
    static QColor secondaryInk() { return QColor::fromRgba(0xFF64748B); }
    static QColor outline() { return QColor::fromRgba(0xFFE5E7EF); }
    static QColor messageFill() { return QColor::fromRgba(0xFFF8FAFC); }
    static QColor highlightFill() { return QColor::fromRgba(0xFFFFF4EF); }
    static QColor checkoutLabel() { return QColor::fromRgba(0xFF616161); }
    static QColor disabledFill() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor disabledOutline() { return QColor::fromRgba(0xFFE0E0E0); }
    static QColor disabledIcon() { return QColor::fromRgba(0xFFBDBDBD); }
    static QColor disabledLabel() { return QColor::fromRgba(0xFF9E9E9E); }
    static QColor mutedKeyFace() { return QColor::fromRgba(0xFFF1F3F6); }
    static QColor mutedKeyLabel() { return QColor::fromRgba(0xFF5F6672); }
    static QColor softShadow() { return QColor::fromRgba(0x0D0F172A); }

    static int dialogRadius() { return 8; }
    static int dialogScreenMargin() { return 24; }
    static int headerHeight() { return 58; }
    static int iconButtonSize() { return 40; }
    static int iconTileSize() { return 40; }
    static int actionButtonHeight() { return 42; }
    static int bottomButtonHeight() { return 46; }
    static int wideButtonHeight() { return 44; }
    static int pillHeight() { return 36; }
    static int quickChoiceHeight() { return 36; }
    static int selectorHeight() { return 40; }
    static int menuRowHeight() { return 48; }
    static int fieldMinHeight() { return 48; }
    static int keySideGap() { return 3; }
    static int keyRowGap() { return 6; }

    // Where a view that scrolls its content (`contentY`, the view's height and the content's)
    // moves to bring the content's span from `top` to `bottom` whole into view with the least
    // movement: the span's top when it is taller than the view.
    Q_INVOKABLE static qreal revealedContentY(qreal contentY, qreal viewHeight,
                                              qreal contentHeight, qreal top, qreal bottom)
    {
        qreal y = contentY;
        if (bottom - top > viewHeight || top < contentY)
            y = top;
        else if (bottom > contentY + viewHeight)
            y = bottom - viewHeight;
        return std::max<qreal>(0, std::min(y, contentHeight - viewHeight));
    }

    // How many of `count` views of equal width stand side by side in `width`, `spacing` apart,
    // when each needs `widest` to read whole: all of them where they fit, else as many as fit,
    // and at least one.
    Q_INVOKABLE static int fittingColumns(qreal width, qreal widest, int count, qreal spacing)
    {
        int columns = std::max(count, 1);
        while (columns > 1 && columns * widest + (columns - 1) * spacing > width)
            --columns;
        return columns;
    }
};

} // namespace quorvale
