/*
 * Lets QML open dialogs with a plain option map and a callback. Each entry method reads its
 * options, fills in defaults, starts a typed opener and passes the resulting task to deliver(),
 * which posSpawn() runs. deliver() waits for the dialog, converts the typed result to a QVariant
 * and gives it to answer(), which calls the QML function. The entry methods return without the
 * result.
 */
#include "shared/presentation/pos_dialogs.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/pos_confirm_dialog.h"

#include <QQmlComponent>
#include <QQuickItem>

namespace quorvale {

namespace {

// A missing option counts as "text". An unknown name also falls back to text, but with a warning,
// so a typing error in QML still opens a keyboard.
PosVirtualKeyboardType typeOption(const QVariantMap &options)
{
    const QString name = options.value(QStringLiteral("keyboardType"), QStringLiteral("text"))
                             .toString();
    if (const auto type = posVirtualKeyboardTypeFromName(name))
        return *type;
    qCWarning(lcPosUi).noquote() << "Unknown keyboard type" << name << "- using text";
    return PosVirtualKeyboardType::text;
}

std::optional<Qt::EnterKeyType> actionOption(const QVariantMap &options)
{
    const int action = options.value(QStringLiteral("textInputAction"), -1).toInt();
    // Only negative numbers mean no action. 0 passes as Qt::EnterKeyDefault, and so does a value
    // that toInt() cannot convert, because it returns 0 then.
    if (action < 0)
        return std::nullopt;
    return Qt::EnterKeyType(action);
}

// Runs an opener and hands its answer to the QML callback, unless the singleton has gone.
template <class T, class Convert>
QCoro::Task<> deliver(QPointer<PosDialogs> dialogs, QCoro::Task<T> opening, QJSValue callback,
                      Convert convert)
{
    // The parameters are taken by value because they must survive this suspension in the coroutine
    // frame. The singleton can be destroyed during the wait; the QPointer is then null and the
    // callback is not called.
    const T result = co_await std::move(opening);
    if (dialogs)
        dialogs->answer(callback, convert(result));
}

// If an opening throws, deliver() ends before it reaches answer(), so the callback gets no value.
void warnFailure(std::exception_ptr)
{
    qCWarning(lcPosUi, "A dialog could not be shown");
}

} // namespace

PosDialogs::PosDialogs(QJSEngine *engine) : QObject(nullptr), m_engine(engine) {}

PosDialogs *PosDialogs::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    return new PosDialogs(engine);
}

void PosDialogs::confirm(QQuickItem *context, const QVariantMap &options,
                         const QJSValue &callback)
{
    auto text = [&options](const char *key) { return options.value(QLatin1String(key)).toString(); };
    // Tests for the key, not for an empty text: leaving the option out gives the default icon,
    // while an explicit empty string is passed on as it is.
    const QString confirmIcon = options.contains(QStringLiteral("confirmIcon"))
        ? text("confirmIcon")
        : QStringLiteral("check_circle");
    // Options left out read as empty text, false for `destructive` and a null component for
    // `extraContent`.
    auto opening = showPosConfirmDialog(
        context, text("title"), text("subtitle"), text("message"), text("icon"),
        text("confirmLabel"), text("cancelLabel"), confirmIcon,
        options.value(QStringLiteral("destructive")).toBool(),
        qvariant_cast<QQmlComponent *>(options.value(QStringLiteral("extraContent"))));
    posSpawn(deliver(this, std::move(opening), callback,
                     [](bool confirmed) { return QVariant(confirmed); }),
             warnFailure);
}

void PosDialogs::virtualKeyboard(QQuickItem *context, const QVariantMap &options,
                                 const QJSValue &callback)
{
    auto opening = showPosVirtualKeyboard(
        context, options.value(QStringLiteral("initialValue")).toString(),
        options.value(QStringLiteral("title")).toString(),
        options.value(QStringLiteral("maxLength"), 200).toInt(),
        options.value(QStringLiteral("maxLines"), 1).toInt(), typeOption(options),
        options.value(QStringLiteral("obscureText")).toBool(), actionOption(options));
    posSpawn(deliver(this, std::move(opening), callback,
                     [](const std::optional<QString> &text) {
                         // A null pointer in the QVariant reaches QML as null, whereas an invalid
                         // QVariant would arrive as undefined. An empty text stays an answer of
                         // its own, distinct from null.
                         return text ? QVariant(*text) : QVariant::fromValue(nullptr);
                     }),
             warnFailure);
}

void PosDialogs::staffNumberKeyboard(QQuickItem *context, const QString &initialValue,
                                     const QString &title, const QJSValue &callback)
{
    posSpawn(deliver(this, showPosStaffNumberKeyboard(context, initialValue, title), callback,
                     [](const std::optional<QString> &number) {
                         return number ? QVariant(*number) : QVariant::fromValue(nullptr);
                     }),
             warnFailure);
}

void PosDialogs::systemTextInput(QQuickItem *context, const QVariantMap &options,
                                 const QJSValue &callback)
{
    // Read into locals so that the sanitiser below can hold copies. `options` is only a reference
    // and may be gone when the dialog runs the function, long after this call returned.
    const PosVirtualKeyboardType type = typeOption(options);
    const int maxLength = options.value(QStringLiteral("maxLength"), 200).toInt();
    auto opening = showPosSystemTextInputDialog(
        context, options.value(QStringLiteral("initialText")).toString(),
        options.value(QStringLiteral("title")).toString(), maxLength,
        options.value(QStringLiteral("maxLines"), 1).toInt(),
        [type, maxLength](const QString &text) {
            return sanitizePosVirtualInput(text, type, maxLength);
        },
        actionOption(options));
    posSpawn(deliver(this, std::move(opening), callback,
                     [](const std::optional<PosSystemTextInputResult> &result) {
                         return result ? QVariant(result->toVariantMap())
                                       : QVariant::fromValue(nullptr);
                     }),
             warnFailure);
}

// Does nothing when the engine has gone, as no script value can be made without it, or when QML
// passed something that is not a function.
void PosDialogs::answer(QJSValue callback, const QVariant &value)
{
    if (!m_engine || !callback.isCallable())
        return;
    // call() does not throw into C++: an Error thrown by the callback comes back as the return
    // value, which is why that is inspected.
    const QJSValue outcome = callback.call({m_engine->toScriptValue(value)});
    if (outcome.isError())
        qCWarning(lcPosUi).noquote() << "A dialog callback failed:" << outcome.toString();
}

} // namespace quorvale
