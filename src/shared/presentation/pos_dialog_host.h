#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class QQuickItem;

namespace quorvale {

// One opening of a dialog: it ends once, with a value or dismissed without one. Dialogs with
// logic of their own (the keyboards) derive their state class from it, so the state closes the
// dialog itself and can be driven in a test without any QML.
class PosDialogSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are opened through PosDialogHost")
    Q_PROPERTY(bool open READ isOpen NOTIFY ended)
public:
    explicit PosDialogSession(QObject *parent = nullptr);

    bool isOpen() const { return !m_ended; }
    // The value the dialog finished with; empty when it was dismissed or is still open.
    const std::optional<QVariant> &result() const { return m_result; }

    // The first ending counts; a later one (Done pressed while the dialog closes) is ignored.
    Q_INVOKABLE void finish(const QVariant &value);
    Q_INVOKABLE void dismiss();

signals:
    void ended();

private:
    void end(std::optional<QVariant> result);

    std::optional<QVariant> m_result;
    bool m_ended = false;
};

// The one way the terminal opens a modal dialog.
//
// A dialog is a QML file whose root is PosModalDialog (a Popup with a `session` property). open()
// creates it, hands it `session` and the given initial properties, shows it over the window of
// `context` and completes when the session ends: with the value the dialog finished with, or with
// nothing when it was dismissed (cancel, close button, a tap outside, Escape, or the window going
// away before an answer). The popup closes by itself when its session ends and is deleted once it
// has closed; the session lives as long as the popup, so bindings to it never see it vanish.
//
// Each dialog has a typed opener built on open() (showPosConfirmDialog, showPosVirtualKeyboard,
// showPosStaffNumberKeyboard, showPosSystemTextInputDialog); QML calls the same openers through
// the PosDialogs singleton and gets the result in a callback. New dialogs follow the same pattern.
class PosDialogHost
{
public:
    // The URL of a dialog file of the module, by its path under src/.
    static QUrl dialogUrl(const QString &path);

    static QCoro::Task<std::optional<QVariant>> open(QPointer<QQuickItem> context, QUrl component,
                                                     std::unique_ptr<PosDialogSession> session,
                                                     QVariantMap properties = {});
};

} // namespace quorvale
