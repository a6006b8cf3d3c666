/*
 * Holds what an input field shows and turns keyboard input into edits of its text. The text itself
 * lives in the attached controller; without one it reads as empty and edits are dropped. Physical
 * keys, the clipboard and the keyboard dialogs all end in setValue, which writes to the controller
 * and emits changed. Changes made to the controller elsewhere arrive through its textChanged
 * signal.
 */
#include "shared/presentation/input/pos_virtual_input_field_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

namespace quorvale {

namespace {

// QML's undefined arrives as an invalid QVariant and its null as one holding nullptr; both count
// as not given, while an empty string counts as given.
bool isGiven(const QVariant &value)
{
    return value.isValid() && value.metaType().id() != QMetaType::Nullptr;
}

} // namespace

QString posFallbackKeyboardLabel(const QString &langCode, PosVirtualKeyboardType type)
{
    switch (type) {
    case PosVirtualKeyboardType::decimal:
        return posAdhocTextForLang(langCode, QStringLiteral("Enter amount"),
                                   QStringLiteral("Introducir importe"), QStringLiteral("输入金额"),
                                   QStringLiteral("輸入金額"));
    case PosVirtualKeyboardType::integer:
        return posAdhocTextForLang(langCode, QStringLiteral("Enter number"),
                                   QStringLiteral("Introducir número"), QStringLiteral("输入数字"),
                                   QStringLiteral("輸入數字"));
    case PosVirtualKeyboardType::search:
        return posAdhocTextForLang(langCode, QStringLiteral("Search"), QStringLiteral("Buscar"),
                                   QStringLiteral("搜索"), QStringLiteral("搜尋"));
    default:
        return posAdhocTextForLang(langCode, QStringLiteral("Enter text"),
                                   QStringLiteral("Introducir texto"), QStringLiteral("输入内容"),
                                   QStringLiteral("輸入內容"));
    }
}

QString posVirtualInputKeyboardTitle(const QString &langCode, PosVirtualKeyboardType type,
                                     const QVariant &label, const QVariant &hint)
{
    QString title;
    // An empty label still wins over the hint: with label "", hint "Name" and the decimal type,
    // the title is the fallback "Enter amount" in English.
    if (isGiven(label))
        title = label.toString();
    else if (isGiven(hint))
        title = hint.toString();
    return title.isEmpty() ? posFallbackKeyboardLabel(langCode, type) : title;
}

PosVirtualInputFieldState::PosVirtualInputFieldState(QObject *parent) : QObject(parent) {}

template <class T>
void PosVirtualInputFieldState::assign(T &member, const T &value)
{
    if (member == value)
        return;
    member = value;
    emit configChanged();
}

void PosVirtualInputFieldState::setController(PosTextController *controller)
{
    if (controller == m_controller)
        return;
    // The listener moves to the new controller; the old one stays the caller's.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        connect(controller, &PosTextController::textChanged, this,
                &PosVirtualInputFieldState::textChanged);
    }
    emit controllerChanged();
    // The text is read through the controller, so swapping controllers can change it without
    // either of them emitting anything.
    emit textChanged();
}

void PosVirtualInputFieldState::setKeyboardType(PosVirtualKeyboardType type)
{
    assign(m_type, type);
}

void PosVirtualInputFieldState::setKeyboardTypeName(const QString &name)
{
    const auto type = posVirtualKeyboardTypeFromName(name);
    if (!type)
        qCWarning(lcPosUi).noquote() << "Unknown keyboard type" << name << "- using text";
    setKeyboardType(type.value_or(PosVirtualKeyboardType::text));
}

void PosVirtualInputFieldState::setLabel(const QVariant &label)
{
    assign(m_label, label);
}

void PosVirtualInputFieldState::setHint(const QVariant &hint)
{
    assign(m_hint, hint);
}

// The controller's text stays the same, but displayText and accessibleValue change with the flag,
// so textChanged is emitted here; assign would emit configChanged alone.
void PosVirtualInputFieldState::setObscureText(bool obscure)
{
    if (obscure == m_obscureText)
        return;
    m_obscureText = obscure;
    emit configChanged();
    emit textChanged();
}

void PosVirtualInputFieldState::setEnabled(bool enabled)
{
    assign(m_enabled, enabled);
}

void PosVirtualInputFieldState::setMaxLength(int maxLength)
{
    assign(m_maxLength, maxLength);
}

void PosVirtualInputFieldState::setMaxLines(int maxLines)
{
    assign(m_maxLines, maxLines);
}

void PosVirtualInputFieldState::setTextInputAction(int action)
{
    assign(m_textInputAction, action);
}

void PosVirtualInputFieldState::setLangCode(const QString &code)
{
    assign(m_langCode, code);
}

QString PosVirtualInputFieldState::text() const
{
    return m_controller ? m_controller->text() : QString();
}

QString PosVirtualInputFieldState::displayText() const
{
    return m_obscureText ? posObscuredText(text()) : text();
}

QString PosVirtualInputFieldState::accessibleValue() const
{
    return m_obscureText ? QString::number(posCodePointCount(text())) : text();
}

QString PosVirtualInputFieldState::keyboardTitle() const
{
    return posVirtualInputKeyboardTitle(m_langCode, m_type, m_label, m_hint);
}

std::optional<Qt::EnterKeyType> PosVirtualInputFieldState::enterKeyType() const
{
    // Negative means no action was chosen; from 0 up the number is taken as a Qt::EnterKeyType, 0
    // being EnterKeyDefault.
    if (m_textInputAction < 0)
        return std::nullopt;
    return Qt::EnterKeyType(m_textInputAction);
}

void PosVirtualInputFieldState::openKeyboard(QQuickItem *context)
{
    if (!m_enabled)
        return;
    posSpawn(runKeyboard(context), [](std::exception_ptr) {
        qCWarning(lcPosUi, "The keyboard of an input field could not be shown");
    });
}

QCoro::Task<> PosVirtualInputFieldState::runKeyboard(QPointer<QQuickItem> context)
{
    // The field may be destroyed while a dialog is awaited, so self is checked after the wait
    // before a member is used again.
    QPointer<PosVirtualInputFieldState> self = this;
    emit focusRequested();
    // Copied before the first wait, so that a second dialog opens with the same settings as the
    // first even if the field was reconfigured meanwhile.
    const QString title = keyboardTitle();
    const PosVirtualKeyboardType type = m_type;
    const int maxLength = m_maxLength;
    const int maxLines = m_maxLines;
    const bool obscure = m_obscureText;
    const auto action = enterKeyType();

    std::optional<QString> answer;
    // The system text input shows its text in the clear: an obscured value never goes there.
    if (posVirtualKeyboardSupportsSystemInput(type) && !obscure) {
        const auto typed = co_await showPosSystemTextInputDialog(
            context, text(), title, maxLength, maxLines,
            [type, maxLength](const QString &value) {
                return sanitizePosVirtualInput(value, type, maxLength);
            },
            action);
        if (!self || !typed)
            co_return;
        if (typed->action == PosSystemTextInputAction::useBuiltIn) {
            // The text typed so far moves on to the built-in keyboard; the controller does not
            // hold it yet.
            answer = co_await showPosVirtualKeyboard(context, typed->text, title, maxLength,
                                                     maxLines, type, obscure, action);
        } else {
            answer = typed->text;
        }
    } else {
        answer = co_await showPosVirtualKeyboard(context, text(), title, maxLength, maxLines,
                                                 type, obscure, action);
    }
    if (!self || !answer)
        co_return;
    // An answer equal to the present text emits no changed signal but is still submitted. Handlers
    // of either step may destroy the field, hence the checks in between.
    self->setValue(*answer);
    if (!self)
        co_return;
    self->submit();
    if (self)
        emit self->focusRequested();
}

// True means the key was used up; false hands it back, so that Tab can still move the focus. There
// is no cursor: characters join at the end, Backspace takes from the end and Delete clears the
// whole value.
bool PosVirtualInputFieldState::handleKey(int key, int modifiers, const QString &text)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        submit();
        return true;
    case Qt::Key_Escape:
        emit focusReleased();
        return true;
    case Qt::Key_Backspace:
        setValue(posWithoutLastCodePoint(this->text()));
        return true;
    case Qt::Key_Delete:
        setValue(QString());
        return true;
    default:
        break;
    }
    // Tested before the text, because Ctrl+V can carry a control character as its text, which
    // would otherwise go to append. On macOS Qt reports Command as ControlModifier and the Control
    // key as MetaModifier; both are accepted.
    if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        paste();
        return true;
    }
    if (text.isEmpty())
        return false;
    append(text);
    return true;
}

void PosVirtualInputFieldState::paste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString pasted = clipboard ? clipboard->text() : QString();
    if (!pasted.isEmpty())
        append(pasted);
}

void PosVirtualInputFieldState::append(const QString &added)
{
    // The joined text is sanitized, not just the addition, since a length limit depends on the
    // whole: "1234" plus "56" is judged as "123456".
    setValue(sanitizePosVirtualInput(text() + added, m_type, m_maxLength));
}

void PosVirtualInputFieldState::setValue(const QString &value)
{
    if (!m_controller || value == m_controller->text())
        return;
    m_controller->setText(value);
    emit changed(value);
}

// The text is read only after editingComplete, so a handler that corrects it there decides what is
// submitted; if a handler destroys the field, submitted is not emitted.
void PosVirtualInputFieldState::submit()
{
    QPointer<PosVirtualInputFieldState> self = this;
    emit editingComplete();
    if (self)
        emit submitted(text());
}

} // namespace quorvale
