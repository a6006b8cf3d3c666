#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// Where the parts of the sign-in and activation frame go, from the screen size (logical pixels)
// and the room the frame is given inside the safe area.
struct PosAuthShellGeometry {
    qreal margin = 12;
    qreal contentWidth = 0;
    qreal cardHeight = 0;
    bool twoPane = false;
    qreal sidePaneWidth = 0; // 0 in one-pane mode
    bool serviceIndicatorVisible = false;

    bool operator==(const PosAuthShellGeometry &) const = default;
};

PosAuthShellGeometry posAuthShellGeometry(qreal screenWidth, qreal screenHeight,
                                          qreal availableWidth, qreal availableHeight);

// The frame's geometry for QML: the view sets the four inputs and lays out by the rest.
class PosAuthShellLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY inputsChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY inputsChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY geometryChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal cardHeight READ cardHeight NOTIFY geometryChanged)
    Q_PROPERTY(bool twoPane READ twoPane NOTIFY geometryChanged)
    Q_PROPERTY(qreal sidePaneWidth READ sidePaneWidth NOTIFY geometryChanged)
    Q_PROPERTY(bool serviceIndicatorVisible READ serviceIndicatorVisible NOTIFY geometryChanged)
    Q_PROPERTY(int topBarHeight READ topBarHeight CONSTANT)
    Q_PROPERTY(int topBarGap READ topBarGap CONSTANT)
public:
    static constexpr int topBarHeightPx = 40;
    static constexpr int topBarGapPx = 12;

    explicit PosAuthShellLayout(QObject *parent = nullptr);

    qreal screenWidth() const { return m_screenWidth; }
    void setScreenWidth(qreal value) { assign(m_screenWidth, value); }
    qreal screenHeight() const { return m_screenHeight; }
    void setScreenHeight(qreal value) { assign(m_screenHeight, value); }
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal value) { assign(m_availableWidth, value); }
    qreal availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(qreal value) { assign(m_availableHeight, value); }

    const PosAuthShellGeometry &geometry() const { return m_geometry; }
    qreal margin() const { return m_geometry.margin; }
    qreal contentWidth() const { return m_geometry.contentWidth; }
    qreal cardHeight() const { return m_geometry.cardHeight; }
    bool twoPane() const { return m_geometry.twoPane; }
    qreal sidePaneWidth() const { return m_geometry.sidePaneWidth; }
    bool serviceIndicatorVisible() const { return m_geometry.serviceIndicatorVisible; }
    static int topBarHeight() { return topBarHeightPx; }
    static int topBarGap() { return topBarGapPx; }

signals:
    void inputsChanged();
    void geometryChanged();

private:
    void assign(qreal &member, qreal value);

    qreal m_screenWidth = 0;
    qreal m_screenHeight = 0;
    qreal m_availableWidth = 0;
    qreal m_availableHeight = 0;
    PosAuthShellGeometry m_geometry;
};

// The fixed colours and sizes of the sign-in and activation screens, and the rules that depend
// on the room a panel is given.
class PosAuthStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor reachable READ reachable CONSTANT)
    Q_PROPERTY(QColor unreachable READ unreachable CONSTANT)
    Q_PROPERTY(QColor checking READ checking CONSTANT)
    Q_PROPERTY(QColor mutedInk READ mutedInk CONSTANT)
    Q_PROPERTY(QColor errorFill READ errorFill CONSTANT)
    Q_PROPERTY(QColor errorBorder READ errorBorder CONSTANT)
    Q_PROPERTY(QString brandLine READ brandLine CONSTANT)
    Q_PROPERTY(int panelMaxWidth READ panelMaxWidth CONSTANT)
    Q_PROPERTY(int submitHeight READ submitHeight CONSTANT)
    Q_PROPERTY(int segmentHeight READ segmentHeight CONSTANT)
    Q_PROPERTY(int pillHeight READ pillHeight CONSTANT)
    Q_PROPERTY(int progressRing READ progressRing CONSTANT)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)
    Q_PROPERTY(int tileAnimationMs READ tileAnimationMs CONSTANT)
    Q_PROPERTY(int tileGap READ tileGap CONSTANT)
    Q_PROPERTY(int storeListMaxHeight READ storeListMaxHeight CONSTANT)
    Q_PROPERTY(int pickerItemHeight READ pickerItemHeight CONSTANT)
public:
    explicit PosAuthStyle(QObject *parent = nullptr) : QObject(parent) {}

    // Service states.
    static QColor reachable() { return QColor::fromRgba(0xFF18864B); }
    static QColor unreachable() { return QColor::fromRgba(0xFFC2413A); }
    static QColor checking() { return QColor::fromRgba(0xFF64748B); }
    static QColor mutedInk() { return QColor::fromRgba(0xFF64748B); }
    static QColor errorFill() { return QColor::fromRgba(0xFFFEF3F2); }
    static QColor errorBorder() { return QColor::fromRgba(0xFFFDA29B); }
    // Not translated: the product's name reads the same in every language.
    static QString brandLine() { return QStringLiteral("Quorvale Cashier"); }

    static int panelMaxWidth() { return 700; }
    static int submitHeight() { return 50; }
    static int segmentHeight() { return 46; }
    static int pillHeight() { return 36; }
    static int progressRing() { return 18; }
    static int fadeMs() { return 160; }
    static int tileAnimationMs() { return 150; }
    static int tileGap() { return 8; }
    static int storeListMaxHeight() { return 200; }
    static int pickerItemHeight() { return 62; }

    // Panels get smaller titles, gaps and keys below 650 pixels of height.
    Q_INVOKABLE static bool compact(qreal panelHeight) { return panelHeight < 650; }
    // The PIN form puts the keypad beside the staff number from 430 pixels of width.
    Q_INVOKABLE static bool pinFormWide(qreal formWidth) { return formWidth >= 430; }
    Q_INVOKABLE static int pinKeyHeight(bool compact) { return compact ? 43 : 47; }
    Q_INVOKABLE static int pinPanelHeight(bool compact) { return compact ? 78 : 86; }
    // The width of a side fact's value, right of its label in a row of `rowWidth` where label
    // and value share `sharedRoom`: what the value asks on one line (`valueOneLineWidth`), up to
    // half the row and leaving the label room for its widest word, so that the label breaks
    // between words and is never cut inside one; never narrower than the value's own widest
    // word, never wider than the shared room.
    Q_INVOKABLE static qreal factValueWidth(const QFont &labelFont, const QString &label,
                                            const QFont &valueFont, const QString &value,
                                            qreal valueOneLineWidth, qreal rowWidth,
                                            qreal sharedRoom);
};

} // namespace quorvale
