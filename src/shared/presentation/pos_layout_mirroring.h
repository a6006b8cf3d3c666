#pragma once

#include <QObject>
#include <QQmlProperty>

#include <functional>

class QQuickItem;

namespace quorvale {

// Follows whether an item's layout is mirrored (right to left), as QML's LayoutMirroring sets it
// on the item or on an ancestor, for items that place or draw things themselves. Attach it once
// the item is complete (it needs the item's QML context); before that, and for an item made
// outside QML, nothing is mirrored.
class PosLayoutMirroring : public QObject
{
    Q_OBJECT
public:
    explicit PosLayoutMirroring(std::function<void()> changed);

    void attach(QQuickItem *item);
    bool mirrored() const { return m_mirrored; }

private slots:
    void follow();

private:
    std::function<void()> m_changed;
    QQmlProperty m_property;
    bool m_mirrored = false;
};

} // namespace quorvale
