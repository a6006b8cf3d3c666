/*
 * Builds the key rows and sizes of an on-screen keyboard and holds the text being edited until its
 * session ends. Taps, hardware keys and pastes lead to append or setValue, where typed text is
 * joined to the current value and sanitised as a whole before it is stored. The system text input
 * runs as a coroutine and brings its text back through the same sanitiser. showPosVirtualKeyboard
 * ties this together: it fills the config, hands the state to the dialog host and turns the
 * session's result into an optional string.
 */
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

namespace quorvale {

namespace {

// The rows, the faces and press all compare against these same strings, so a key's label decides
// whether it acts or types.
const QString shiftKey = QStringLiteral("shift");
const QString symbolsKey = QStringLiteral("symbols");
const QString lettersKey = QStringLiteral("letters");
const QString spaceKey = QStringLiteral("space");
const QString clearKey = QStringLiteral("clear");
const QString backKey = QStringLiteral("back");

// One key of flex 1 per character of `characters`.
QList<PosVirtualKeySpec> keysOf(const QString &characters)
{
    QList<PosVirtualKeySpec> keys;
    // Splits by UTF-16 unit, so `characters` must not hold surrogate pairs; the rows below pass
    // only ASCII.
    for (QChar c : characters)
        keys.append({QString(c)});
    return keys;
}

PosVirtualKeyRows numericRows(bool separators)
{
    PosVirtualKeyRows rows = {
        {{"7"}, {"8"}, {"9"}, {backKey}},
        {{"4"}, {"5"}, {"6"}, {clearKey}},
        {{"1"}, {"2"}, {"3"}, {"00"}},
    };
    // Both separators are offered, though the sanitiser keeps just the first one typed.
    if (separators)
        rows.append({{","}, {"0", 2}, {"."}});
    else
        rows.append({{"0", 2}});
    return rows;
}

PosVirtualKeyRows letterRows(bool uppercase)
{
    auto letters = [uppercase](const char *row) {
        const QString text = QString::fromLatin1(row);
        // The label itself changes case, so press types the letter as shown and needs no case step
        // of its own.
        return keysOf(uppercase ? text.toUpper() : text);
    };
    // The function keys are added outside the lambda, which would split their labels into single
    // characters.
    QList<PosVirtualKeySpec> fourth = {{shiftKey, 2}};
    fourth += letters("zxcvbnm");
    fourth.append({backKey, 2});
    return {
        keysOf(QStringLiteral("1234567890")),
        letters("qwertyuiop"),
        letters("asdfghjkl"),
        fourth,
        {{symbolsKey, 2}, {"@"}, {"."}, {"-"}, {"_"}, {spaceKey, 3}, {clearKey, 2}},
    };
}

PosVirtualKeyRows symbolRows()
{
    return {
        keysOf(QStringLiteral("!@#$%^&*()")),
        keysOf(QStringLiteral("+=[]{}<>?/")),
        keysOf(QStringLiteral(":;'\",.\\|~`")),
        {{lettersKey, 2}, {"-"}, {"_"}, {spaceKey, 4}, {clearKey, 2}, {backKey, 2}},
    };
}

// What a function key shows: an icon, or a short text.
QString iconOf(const QString &label)
{
    if (label == shiftKey)
        return QStringLiteral("keyboard_capslock");
    if (label == spaceKey)
        return QStringLiteral("space_bar");
    if (label == clearKey)
        return QStringLiteral("clear_all");
    if (label == backKey)
        return QStringLiteral("backspace");
    return {};
}

QString faceTextOf(const QString &label)
{
    if (label == symbolsKey)
        return QStringLiteral("#+=");
    if (label == lettersKey)
        return QStringLiteral("ABC");
    // A label with an icon gets no text, so the view has one face to draw; an ordinary label such
    // as "7" is its own face.
    return iconOf(label).isEmpty() ? label : QString();
}

} // namespace

bool PosVirtualKeySpec::isFunctionKey() const
{
    // A new function label must be added here and in press, which would otherwise type the word
    // into the value.
    return label == shiftKey || label == symbolsKey || label == lettersKey || label == spaceKey
        || label == clearKey || label == backKey;
}

PosVirtualKeyRows posVirtualKeyboardRows(PosVirtualKeyboardType type, bool uppercase, bool symbols)
{
    // The numeric types return before `uppercase` and `symbols` are looked at, so neither changes
    // the pad.
    if (type == PosVirtualKeyboardType::integer)
        return numericRows(false);
    if (type == PosVirtualKeyboardType::decimal)
        return numericRows(true);
    return symbols ? symbolRows() : letterRows(uppercase);
}

PosVirtualKeyboardMetrics posVirtualKeyboardMetrics(const QSizeF &screen, bool numeric)
{
    PosVirtualKeyboardMetrics metrics;
    // One short side is enough: 1024 by 600 is compact because of its height, while exactly 900 by
    // 650 is not compact.
    metrics.compact = screen.height() < 650 || screen.width() < 900;
    const bool compact = metrics.compact;
    metrics.keyHeight = compact ? 40 : 46;
    metrics.screenMargin = compact ? 10 : 20;
    metrics.innerMargin = compact ? 14 : 20;
    metrics.sectionGap = compact ? 10 : 14;
    metrics.bottomGap = compact ? 6 : 10;
    metrics.maxWidth = numeric ? 470 : 920;
    // Takes off the screen margin twice, above and below: a height of 600 gives 580. The clamp
    // keeps an unset size, whose height is -1, from giving a negative maximum.
    metrics.maxHeight = qMax(0, int(screen.height()) - (compact ? 20 : 40));
    return metrics;
}

// m_config is declared first, so the later initialisers read the moved-in config and not the
// emptied parameter. The initial value is sanitised and may start shorter than the caller's text.
// Code keyboards start in upper case. The metrics begin from an unset size, so they are compact
// with a maxHeight of 0 until setScreenSize supplies a real one.
PosVirtualKeyboardDialogState::PosVirtualKeyboardDialogState(PosVirtualKeyboardConfig config,
                                                             QObject *parent)
    : PosDialogSession(parent),
      m_config(std::move(config)),
      m_value(sanitizePosVirtualInput(m_config.initialValue, m_config.type, m_config.maxLength)),
      m_uppercase(m_config.type == PosVirtualKeyboardType::code),
      m_metrics(posVirtualKeyboardMetrics(QSizeF(), numeric()))
{
}

bool PosVirtualKeyboardDialogState::supportsSystemInput() const
{
    // The system text input shows its text in the clear: an obscured value never goes there.
    return posVirtualKeyboardSupportsSystemInput(m_config.type) && !m_config.obscureText;
}

QString PosVirtualKeyboardDialogState::displayText() const
{
    return m_config.obscureText ? posObscuredText(m_value) : m_value;
}

QString PosVirtualKeyboardDialogState::counterText() const
{
    // Counts in the same unit as the limit, so a character made of a surrogate pair advances the
    // counter by one.
    return QStringLiteral("%1/%2").arg(posCodePointCount(m_value)).arg(m_config.maxLength);
}

PosVirtualKeyRows PosVirtualKeyboardDialogState::rows() const
{
    return posVirtualKeyboardRows(m_config.type, m_uppercase, m_symbols);
}

QVariantList PosVirtualKeyboardDialogState::rowsForView() const
{
    QVariantList rowsOut;
    for (const auto &row : rows()) {
        QVariantList keys;
        for (const PosVirtualKeySpec &key : row) {
            // press works on `label`, not on the face: the symbols key shows "#+=" but must be
            // pressed as "symbols".
            keys.append(QVariantMap{{QStringLiteral("label"), key.label},
                                    {QStringLiteral("flex"), key.flex},
                                    {QStringLiteral("functionKey"), key.isFunctionKey()},
                                    {QStringLiteral("text"), faceTextOf(key.label)},
                                    {QStringLiteral("icon"), iconOf(key.label)}});
        }
        // The explicit QVariant keeps the row nested; appending the list directly would merge its
        // keys into one flat list.
        rowsOut.append(QVariant(keys));
    }
    return rowsOut;
}

void PosVirtualKeyboardDialogState::setScreenSize(const QSizeF &size)
{
    if (size == m_screenSize)
        return;
    m_screenSize = size;
    const auto next = posVirtualKeyboardMetrics(size, numeric());
    if (next == m_metrics)
        return;
    m_metrics = next;
    emit metricsChanged();
}

void PosVirtualKeyboardDialogState::press(const QString &label)
{
    if (!isOpen())
        return;
    emit focusRequested();
    if (label == shiftKey) {
        // Typing a letter does not reset this, so shift holds until it is pressed again.
        m_uppercase = !m_uppercase;
        emit pageChanged();
    } else if (label == symbolsKey || label == lettersKey) {
        const bool symbols = label == symbolsKey;
        // Pressing the key of the page already shown emits nothing. The case is left alone, so the
        // letters page comes back as it was.
        if (symbols != m_symbols) {
            m_symbols = symbols;
            emit pageChanged();
        }
    } else if (label == spaceKey) {
        // Goes through append, so types that do not allow a space, such as email and code, drop
        // it.
        append(QStringLiteral(" "));
    } else if (label == clearKey) {
        setValue(QString());
    } else if (label == backKey) {
        // Shortening an already sanitised value cannot break the type's rules, so this and the
        // clear key skip the sanitiser.
        setValue(posWithoutLastCodePoint(m_value));
    } else {
        append(label);
    }
}

bool PosVirtualKeyboardDialogState::handleKey(int key, int modifiers, const QString &text)
{
    if (!isOpen())
        return false;
    // Control keys must be tested first: Enter, for one, carries a control character as its text,
    // which would otherwise go to append and count as typed.
    if (handlePosKeyboardControlKey(*this, key, backKey, clearKey))
        return true;
    // Taken before the text branch, so the shortcut pastes and its own event text is not typed.
    if (key == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        paste();
        return true;
    }
    if (text.isEmpty())
        return false;
    // Counts as handled also when the sanitiser drops the character.
    append(text);
    return true;
}

void PosVirtualKeyboardDialogState::paste()
{
    emit focusRequested();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    // Pasted text joins the end of the value and is cut at the limit: "12" plus "3456" with a
    // maximum of 4 gives "1234".
    if (isOpen() && !text.isEmpty())
        append(text);
}

void PosVirtualKeyboardDialogState::complete()
{
    // The sanitiser checks characters, not completeness: the value may be empty or, for decimal, a
    // lone "," that the caller must be ready to parse.
    finish(m_value);
}

void PosVirtualKeyboardDialogState::cancel()
{
    dismiss();
}

void PosVirtualKeyboardDialogState::openSystemInput(QQuickItem *context)
{
    if (!isOpen() || !supportsSystemInput())
        return;
    posSpawn(runSystemInput(context),
        [](std::exception_ptr) { qCWarning(lcPosUi, "The system text input could not be shown"); });
}

QCoro::Task<> PosVirtualKeyboardDialogState::runSystemInput(QPointer<QQuickItem> context)
{
    // The dialog can be destroyed while the system input is open, so members are reached only
    // through this guarded pointer after the co_await.
    QPointer<PosVirtualKeyboardDialogState> self = this;
    // Copied so that the lambda captures values and not `this`, and can still run when this object
    // is gone.
    const PosVirtualKeyboardType type = m_config.type;
    const int maxLength = m_config.maxLength;
    auto sanitize = [type, maxLength](const QString &text) {
        return sanitizePosVirtualInput(text, type, maxLength);
    };
    const auto result = co_await showPosSystemTextInputDialog(
        context, m_value, m_config.title, maxLength, m_config.maxLines, sanitize,
        m_config.textInputAction);
    // Both tests are needed: the object may be gone, or still exist with its session already
    // ended. The result is dropped in either case.
    if (!self || !self->isOpen())
        co_return;
    if (result) {
        const QString text = sanitize(result->text);
        // Submit ends the whole keyboard session with this text; any other action only stores it
        // and leaves the keyboard open.
        if (result->action == PosSystemTextInputAction::submit) {
            self->finish(text);
            co_return;
        }
        self->setValue(text);
    }
    // Reached without a result too: the value then stays as it was and the keyboard asks for focus
    // again.
    emit self->focusRequested();
}

void PosVirtualKeyboardDialogState::append(const QString &added)
{
    // Sanitises the joined text and not just the addition, so the limit and the single separator
    // hold across edits: "1.5" plus ".2" gives "1.52".
    setValue(sanitizePosVirtualInput(m_value + added, m_config.type, m_config.maxLength));
}

void PosVirtualKeyboardDialogState::setValue(const QString &value)
{
    // Equal when the sanitiser dropped all that was added, for example at the maximum length; no
    // signal is sent then.
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

// The parameters are taken by value because the coroutine suspends and may outlive references to
// the caller's arguments.
QCoro::Task<std::optional<QString>>
showPosVirtualKeyboard(QPointer<QQuickItem> context, QString initialValue, QString title,
                       int maxLength, int maxLines, PosVirtualKeyboardType type, bool obscureText,
                       std::optional<Qt::EnterKeyType> textInputAction)
{
    PosVirtualKeyboardConfig config;
    config.initialValue = initialValue;
    config.title = title;
    config.type = type;
    config.maxLength = maxLength;
    config.maxLines = maxLines;
    config.textInputAction = textInputAction;
    config.obscureText = obscureText;
    auto state = std::make_unique<PosVirtualKeyboardDialogState>(config);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("shared/presentation/keyboard/PosVirtualKeyboardDialog.qml"));
    // Ownership of the state passes to the host here, so `state` must not be used afterwards.
    const auto value = co_await PosDialogHost::open(context, url, std::move(state));
    // An empty text confirmed by the user is still a value; only a session without a result gives
    // nullopt.
    if (!value)
        co_return std::nullopt;
    co_return value->toString();
}

} // namespace quorvale
