#pragma once

// Working a shown Qt Quick window the way a person does: find controls by objectName, click
// them, press keys and type. And a recorder of the warnings printed meanwhile, so that a view
// test fails on a broken binding or a dialog that could not be made.

#include "support/settled.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvale::test {

class QuickWindowDriver
{
public:
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window) { m_window = window; }

    // Objects of the window, popups among them (a dialog is an object, not an item).
    QObject *object(const QString &name) const
    {
        return m_window ? m_window->findChild<QObject *>(name) : nullptr;
    }
    // Walks the visual tree, popups included: items made by a Repeater or a ListView have no
    // QObject parent to find them through.
    QQuickItem *item(const QString &name) const
    {
        return m_window ? findItem(m_window->contentItem(), name) : nullptr;
    }
    // The item of that name inside another one.
    static QQuickItem *item(QQuickItem *within, const QString &name)
    {
        return within ? findItem(within, name) : nullptr;
    }
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }

    void clickAt(QPointF scenePoint)
    {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, scenePoint.toPoint());
    }
    // Whether the item is where a person would see it: shown with a size and its centre inside
    // the window, every layout of the window done, any popup it sits in fully open (not still
    // moving in) and no other popup on its way in or out.
    bool isSettled(const QQuickItem *target) const { return unsettled(target).isEmpty(); }
    // What keeps the item from being settled, in words; empty once it is.
    QString unsettled(const QQuickItem *target) const
    {
        if (!m_window)
            return QStringLiteral("no window");
        if (!target)
            return QStringLiteral("not found");
        if (!target->isVisible())
            return QStringLiteral("hidden");
        if (target->width() <= 0 || target->height() <= 0)
            return QStringLiteral("no size");
        if (QQuickTest::qIsPolishScheduled(m_window))
            return QStringLiteral("a layout of the window is still due");
        const QPointF centre = centreOf(target);
        if (!QRectF(QPointF(0, 0), m_window->size()).contains(centre))
            return QStringLiteral("its centre (%1, %2) lies outside the window")
                .arg(centre.x())
                .arg(centre.y());
        for (const QObject *above = target; above; above = above->parent()) {
            if (above->inherits("QQuickPopup") && !above->property("opened").toBool())
                return QStringLiteral("its popup %1 is not fully open").arg(nameOf(above));
        }
        // A popup still fading in or out covers the window and takes the taps meant for what
        // lies under it (a dialog closing over the one it was opened from).
        const QList<QObject *> objects = m_window->findChildren<QObject *>();
        for (const QObject *popup : objects) {
            if (popup->inherits("QQuickPopup") && popup->property("visible").toBool()
                && !popup->property("opened").toBool())
                return QStringLiteral("the popup %1 is on its way in or out").arg(nameOf(popup));
        }
        // A popup that no object of the window owns (the tool tip an attached ToolTip shares)
        // is found through the overlay it is drawn in.
        if (const QQuickItem *stray = strayPopupOver(target, centre, objects))
            return QStringLiteral("a popup lies over it%1").arg(popupHolding(stray));
        return {};
    }
    // A shown popup box of the overlay under `scenePoint` that none of the window's popups owns
    // and that does not hold `target`; none when there is none.
    const QQuickItem *strayPopupOver(const QQuickItem *target, QPointF scenePoint,
                                     const QList<QObject *> &objects) const
    {
        for (const QQuickItem *layer : m_window->contentItem()->childItems()) {
            if (!layer->inherits("QQuickOverlay"))
                continue;
            for (const QQuickItem *box : layer->childItems()) {
                if (!box->inherits("QQuickPopupItem") || !box->isVisible()
                    || box->isAncestorOf(target) || !box->contains(box->mapFromScene(scenePoint)))
                    continue;
                const bool owned = std::any_of(objects.cbegin(), objects.cend(), [box](const QObject *o) {
                    if (!o->inherits("QQuickPopup"))
                        return false;
                    return boxOf(o) == box;
                });
                if (!owned)
                    return box;
            }
        }
        return nullptr;
    }
    // The opened popup that would take a tap meant for `target` at `scenePoint`, or none: one
    // that does not hold the target, stacked above the target's own layer, and either modal (it
    // blocks the whole window) or with its box under the point.
    QObject *coveringPopup(const QQuickItem *target, QPointF scenePoint) const
    {
        if (!m_window)
            return nullptr;
        const QList<QObject *> objects = m_window->findChildren<QObject *>();
        for (QObject *popup : objects) {
            if (!popup->inherits("QQuickPopup") || !popup->property("opened").toBool())
                continue;
            QQuickItem *box = boxOf(popup);
            if (!box || box->isAncestorOf(target))
                continue;
            if (const QQuickItem *own = layerOf(target, box->parentItem());
                own && isStackedAbove(own, box))
                continue;
            if (popup->property("modal").toBool() || box->contains(box->mapFromScene(scenePoint)))
                return popup;
        }
        return nullptr;
    }
    // Clicks the centre of an item once it has settled; false when none settles in time, or when
    // an opened popup covers it (the tap would only have reached the popup, and a modal one
    // closes on it: the control underneath must not be tapped a second time). Either way it
    // says why, so that a journey that stops tells what it found.
    // A busy machine can leave an animation a frame behind while the control looks still, and
    // the tap then lands where the control is not drawn yet. A person taps again; so does this,
    // but only when the control says it took no press (a button's `pressed` never changed), is
    // still there to be tapped and nothing covered it.
    bool click(const QString &name, int timeoutMs = patientTimeoutMs)
    {
        constexpr int taps = 3;
        for (int attempt = 0; attempt < taps; ++attempt) {
            QQuickItem *target = nullptr;
            QObject *cover = nullptr;
            QString why;
            // A finger hovers nothing: the pointer leaves whatever the last tap left it over, so
            // a tool tip shown for that control closes rather than lie over this one.
            if (QQuickItem *shown = item(name); shown && shown->isVisible()
                && QRectF(QPointF(0, 0), m_window->size()).contains(centreOf(shown)))
                QTest::mouseMove(m_window, centreOf(shown).toPoint());
            const bool settled = QTest::qWaitFor(
                [&] {
                    target = item(name);
                    cover = nullptr;
                    why = unsettled(target);
                    if (!why.isEmpty())
                        return false;
                    cover = coveringPopup(target, centreOf(target));
                    return cover == nullptr;
                },
                timeoutMs);
            if (cover) {
                qWarning("click(\"%s\"): covered by the opened popup %s", qPrintable(name),
                         qPrintable(nameOf(cover)));
                return false;
            }
            // A tap before this one may have been taken after all, and the control has gone.
            if (!settled && attempt > 0)
                return true;
            if (!settled) {
                qWarning("click(\"%s\"): not settled within %d ms: %s", qPrintable(name),
                         timeoutMs, qPrintable(why));
                return false;
            }
            const int pressedChanged = target->metaObject()->indexOfSignal("pressedChanged()");
            std::optional<QSignalSpy> presses;
            if (pressedChanged >= 0)
                presses.emplace(target, target->metaObject()->method(pressedChanged));
            clickAt(centreOf(target));
            // A control that takes no input (a test may tap one to see nothing happen) is tapped
            // once.
            if (!presses || !presses->isEmpty() || !target->isEnabled())
                return true;
        }
        QQuickItem *target = item(name);
        const QQuickItem *top = target ? topmostAt(m_window->contentItem(), centreOf(target))
                                       : nullptr;
        // Named by the nearest item with a name, and whether the control holds it.
        QString under = QStringLiteral("nothing");
        if (top) {
            under = QString::fromLatin1(top->metaObject()->className());
            const QQuickItem *named = top;
            while (named && named->objectName().isEmpty())
                named = named->parentItem();
            if (named && named != top)
                under += QStringLiteral(" in ") + named->objectName();
            else if (named)
                under = named->objectName();
            else if (const QQuickItem *holder = top->parentItem())
                under += QStringLiteral(" in a ") + QString::fromLatin1(holder->metaObject()->className());
            under += target && (top == target || target->isAncestorOf(top))
                ? QStringLiteral(" (the control's own)")
                : QStringLiteral(" (over the control)");
            under += popupHolding(top);
        }
        qWarning("click(\"%s\"): took no press in %d taps; under its centre lies %s",
                 qPrintable(name), taps, qPrintable(under));
        return false;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(m_window, Qt::Key(key), modifiers);
    }
    // Printable ASCII, one key press per character.
    void type(const QByteArray &text)
    {
        for (char c : text)
            QTest::keyClick(m_window, c);
    }

    // The first shown item of that name under `from`, itself shown; hidden branches are skipped
    // (a card keeps the rows of other kinds hidden, with buttons of the same names).
    static QQuickItem *shownItem(QQuickItem *from, const QString &name)
    {
        if (!from || !from->isVisible())
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = shownItem(child, name))
                return found;
        }
        return nullptr;
    }

private:
    // A popup as the warnings name it: its objectName in quotes, or its class.
    static QString nameOf(const QObject *popup)
    {
        return popup->objectName().isEmpty()
            ? QString::fromLatin1(popup->metaObject()->className())
            : QLatin1Char('"') + popup->objectName() + QLatin1Char('"');
    }
    // The item drawn last among those shown at `scenePoint`, looking from `from` down.
    static const QQuickItem *topmostAt(const QQuickItem *from, QPointF scenePoint)
    {
        if (!from || !from->isVisible())
            return nullptr;
        const QList<QQuickItem *> children = from->childItems();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (const QQuickItem *found = topmostAt(*it, scenePoint))
                return found;
        }
        return from->contains(from->mapFromScene(scenePoint)) ? from : nullptr;
    }
    // Which popup of the window draws `item`, and how far it is open; empty when none does.
    QString popupHolding(const QQuickItem *item) const
    {
        const QList<QObject *> objects = m_window->findChildren<QObject *>();
        for (const QObject *popup : objects) {
            if (!popup->inherits("QQuickPopup"))
                continue;
            const QQuickItem *box = boxOf(popup);
            if (box && (box == item || box->isAncestorOf(item)))
                return QStringLiteral(", drawn by the popup %1 (visible %2, opened %3, opacity %4)")
                    .arg(nameOf(popup))
                    .arg(popup->property("visible").toBool())
                    .arg(popup->property("opened").toBool())
                    .arg(popup->property("opacity").toDouble());
        }
        for (const QQuickItem *above = item; above; above = above->parentItem()) {
            if (above->inherits("QQuickPopupItem")) {
                // Named by what it says: such a popup has no name of its own.
                QStringList says;
                std::function<void(const QQuickItem *)> collect = [&](const QQuickItem *at) {
                    if (const QVariant text = at->property("text"); text.isValid())
                        says.append(text.toString().left(40));
                    for (const QQuickItem *child : at->childItems())
                        collect(child);
                };
                collect(above);
                return QStringLiteral(", drawn by a popup that is not among the window's objects "
                                      "(saying \"%1\", opacity %2)")
                    .arg(says.join(QLatin1Char('|')))
                    .arg(above->opacity());
            }
        }
        return {};
    }
    // A popup's content sits in its own box, the layer it is stacked by in the overlay.
    static QQuickItem *boxOf(const QObject *popup)
    {
        const auto *content = popup->property("contentItem").value<QQuickItem *>();
        return content ? content->parentItem() : nullptr;
    }
    static QPointF centreOf(const QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    // The child of `overlay` that holds `item`, or none when the item is not in the overlay.
    static const QQuickItem *layerOf(const QQuickItem *item, const QQuickItem *overlay)
    {
        for (; item; item = item->parentItem()) {
            if (item->parentItem() == overlay)
                return item;
        }
        return nullptr;
    }
    // Siblings paint by z, then in the order they were added.
    static bool isStackedAbove(const QQuickItem *upper, const QQuickItem *lower)
    {
        if (upper->z() != lower->z())
            return upper->z() > lower->z();
        const QList<QQuickItem *> order = upper->parentItem()->childItems();
        return order.indexOf(upper) > order.indexOf(lower);
    }
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }

    QQuickWindow *m_window = nullptr;
};

// Collects every warning (and worse) printed while it lives; messages still reach the previous
// handler. Recorders may nest; they share one record.
class WarningRecorder
{
public:
    WarningRecorder()
    {
        s_warnings.clear();
        // A second recorder while one records (a test's own application beside a shared one)
        // keeps the first's handler: chaining to itself would recurse.
        const QtMessageHandler previous = qInstallMessageHandler(&WarningRecorder::record);
        m_nested = previous == &WarningRecorder::record;
        if (!m_nested)
            s_previous = previous;
    }
    ~WarningRecorder()
    {
        if (!m_nested)
            qInstallMessageHandler(s_previous);
    }
    WarningRecorder(const WarningRecorder &) = delete;
    WarningRecorder &operator=(const WarningRecorder &) = delete;

    static const QStringList &warnings() { return s_warnings; }
    // Forgets what was recorded so far: the next case of a shared application starts clean.
    static void clear() { s_warnings.clear(); }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Qt notes each face of a family list it asked in vain for a script before the one that
        // writes it, whenever its font cache has no answer yet: when that happens depends on
        // timing, and the text still shows in the face that writes it.
        if (type != QtDebugMsg && type != QtInfoMsg
            && !message.trimmed().startsWith(QLatin1String("OpenType support missing for")))
            s_warnings.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }

    bool m_nested = false;
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace quorvale::test
