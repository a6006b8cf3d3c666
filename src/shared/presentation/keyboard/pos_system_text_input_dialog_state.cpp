/*
 * Runs a dialog in which text is typed through the platform's input method, and reports how it
 * ended. Text is cut to the maximum length on the way in, both at construction and in setText,
 * while the caller's sanitiser runs only at the end, in finishWith. The result crosses the dialog
 * host as a variant map, which the coroutine at the end converts back. Screen size and keyboard
 * inset together decide the layout through updateMetrics.
 */
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"

#include "shared/presentation/keyboard/pos_virtual_input.h"

#include <QQuickItem>

namespace quorvale {

namespace {

const QString actionKey = QStringLiteral("action");
const QString textKey = QStringLiteral("text");

QString actionName(PosSystemTextInputAction action)
{
    return action == PosSystemTextInputAction::submit ? QStringLiteral("submit")
                                                      : QStringLiteral("useBuiltIn");
}

// The first `limit` code points (all of them when the limit is zero or less).
QString firstCodePoints(const QString &text, int limit)
{
    if (limit <= 0)
        return text;
    qsizetype i = 0;
    for (int count = 0; i < text.size() && count < limit; ++count) {
        // A surrogate pair counts as one and is never split; a lone surrogate also counts as one.
        // With a limit of 2, "a", an emoji stored as a pair and "b" keep the first 3 UTF-16 units.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size()
            && text[i + 1].isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

} // namespace

QVariantMap PosSystemTextInputResult::toVariantMap() const
{
    return {{actionKey, actionName(action)}, {textKey, text}};
}

std::optional<PosSystemTextInputResult> PosSystemTextInputResult::fromVariant(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    const QString action = map.value(actionKey).toString();
    // Compares with the same names that toVariantMap writes. A value that is not a map yields an
    // empty action, matches neither and gives nothing.
    for (auto candidate : {PosSystemTextInputAction::submit, PosSystemTextInputAction::useBuiltIn}) {
        if (action == actionName(candidate))
            return PosSystemTextInputResult{candidate, map.value(textKey).toString()};
    }
    return std::nullopt;
}

PosSystemTextInputMetrics posSystemTextInputMetrics(const QSizeF &screen, qreal keyboardInset)
{
    const qreal heightAbove = screen.height() - keyboardInset;
    PosSystemTextInputMetrics metrics;
    // On a 1280 by 800 screen with an inset of 300, 500 remains above the keyboard, so the layout
    // is compact and maxHeight is 476.
    metrics.compact = screen.width() < 700 || heightAbove < 520;
    metrics.innerMargin = metrics.compact ? 14 : 20;
    metrics.sectionGap = metrics.compact ? 10 : 14;
    metrics.maxWidth = 720;
    // The floor of 240 keeps the dialog usable when little or no height is left, or before the
    // screen size is known.
    metrics.maxHeight = qMax(240, int(heightAbove) - 24);
    return metrics;
}

PosSystemTextInputDialogState::PosSystemTextInputDialogState(PosSystemTextInputConfig config,
                                                             QObject *parent)
    : PosDialogSession(parent), m_config(std::move(config))
{
    // Reads m_config because the config parameter has already been moved from.
    m_text = firstCodePoints(m_config.initialText, m_config.maxLength);
    updateMetrics();
}

void PosSystemTextInputDialogState::setText(const QString &text)
{
    const QString kept = firstCodePoints(text, m_config.maxLength);
    // Compared after the cut, so input that differs only beyond the limit counts as unchanged.
    if (kept == m_text)
        return;
    m_text = kept;
    emit textChanged();
}

QString PosSystemTextInputDialogState::counterText() const
{
    return QStringLiteral("%1/%2").arg(posCodePointCount(m_text)).arg(m_config.maxLength);
}

int PosSystemTextInputDialogState::enterKeyType() const
{
    if (m_config.textInputAction)
        return *m_config.textInputAction;
    // Uses the same threshold as actionKeyCompletes, so by default the key shows Done exactly
    // where it completes.
    return m_config.maxLines < 2 ? Qt::EnterKeyDone : Qt::EnterKeyReturn;
}

void PosSystemTextInputDialogState::setScreenSize(const QSizeF &size)
{
    if (size == m_screenSize)
        return;
    m_screenSize = size;
    updateMetrics();
}

void PosSystemTextInputDialogState::setKeyboardInset(qreal inset)
{
    // qFuzzyCompare is relative and does not work against zero, the inset's starting value; adding
    // 1 to both sides avoids that.
    if (qFuzzyCompare(inset + 1, m_keyboardInset + 1))
        return;
    m_keyboardInset = inset;
    updateMetrics();
}

void PosSystemTextInputDialogState::updateMetrics()
{
    const auto next = posSystemTextInputMetrics(m_screenSize, m_keyboardInset);
    if (next == m_metrics)
        return;
    m_metrics = next;
    emit metricsChanged();
}

void PosSystemTextInputDialogState::complete()
{
    finishWith(PosSystemTextInputAction::submit);
}

void PosSystemTextInputDialogState::useBuiltIn()
{
    finishWith(PosSystemTextInputAction::useBuiltIn);
}

void PosSystemTextInputDialogState::cancel()
{
    dismiss();
}

void PosSystemTextInputDialogState::finishWith(PosSystemTextInputAction action)
{
    // Both endings sanitise, so text handed back to the built-in keyboard is filtered too. The
    // test is needed because calling an empty std::function throws.
    const QString text = m_config.sanitizer ? m_config.sanitizer(m_text) : m_text;
    finish(PosSystemTextInputResult{action, text}.toVariantMap());
}

QCoro::Task<std::optional<PosSystemTextInputResult>>
showPosSystemTextInputDialog(QPointer<QQuickItem> context, QString initialText, QString title,
                             int maxLength, int maxLines, PosTextSanitizer sanitizer,
                             std::optional<Qt::EnterKeyType> textInputAction)
{
    PosSystemTextInputConfig config;
    config.initialText = initialText;
    config.title = title;
    config.maxLength = maxLength;
    config.maxLines = maxLines;
    config.sanitizer = sanitizer;
    config.textInputAction = textInputAction;
    auto state = std::make_unique<PosSystemTextInputDialogState>(config);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("shared/presentation/keyboard/PosSystemTextInputDialog.qml"));
    const auto value = co_await PosDialogHost::open(context, url, std::move(state));
    // No value means the dialog was dismissed; submitting an empty text still gives a result.
    if (!value)
        co_return std::nullopt;
    co_return PosSystemTextInputResult::fromVariant(*value);
}

} // namespace quorvale
