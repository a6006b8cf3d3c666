#pragma once

#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>

class QQuickItem;

namespace quorvale {

enum class PosSystemTextInputAction { submit, useBuiltIn };

// How the system text input ended, with the text already passed through the caller's sanitiser.
struct PosSystemTextInputResult {
    PosSystemTextInputAction action = PosSystemTextInputAction::submit;
    QString text;

    QVariantMap toVariantMap() const;
    static std::optional<PosSystemTextInputResult> fromVariant(const QVariant &value);
    bool operator==(const PosSystemTextInputResult &) const = default;
};

using PosTextSanitizer = std::function<QString(const QString &)>;

// Sizes that change on narrow screens (less than 700 wide) or when the platform keyboard leaves
// less than 520 above it.
struct PosSystemTextInputMetrics {
    bool compact = false;
    int innerMargin = 20;
    int sectionGap = 14; // after the header and after the hint
    int maxWidth = 720;
    int maxHeight = 0;

    bool operator==(const PosSystemTextInputMetrics &) const = default;
};
PosSystemTextInputMetrics posSystemTextInputMetrics(const QSizeF &screen, qreal keyboardInset);

struct PosSystemTextInputConfig {
    QString initialText;
    QString title;
    int maxLength = 0;
    int maxLines = 1;
    PosTextSanitizer sanitizer;
    std::optional<Qt::EnterKeyType> textInputAction;
};

// The state of the dialog that lets staff type through the platform's own input method: one
// editable field, Done, a way back to the built-in keyboard, Cancel.
class PosSystemTextInputDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showPosSystemTextInputDialog")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    // Lines the field grows to; a maximum of zero or less means one.
    Q_PROPERTY(int lineLimit READ lineLimit CONSTANT)
    Q_PROPERTY(bool multiLine READ multiLine CONSTANT)
    Q_PROPERTY(int enterKeyType READ enterKeyType CONSTANT)
    // The platform keyboard's action key completes like Done only for one-line fields.
    Q_PROPERTY(bool actionKeyCompletes READ actionKeyCompletes CONSTANT)
    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY metricsChanged)
    Q_PROPERTY(qreal keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY metricsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY metricsChanged)
    Q_PROPERTY(int innerMargin READ innerMargin NOTIFY metricsChanged)
    Q_PROPERTY(int sectionGap READ sectionGap NOTIFY metricsChanged)
    Q_PROPERTY(int maxWidth READ maxWidth NOTIFY metricsChanged)
    Q_PROPERTY(int maxHeight READ maxHeight NOTIFY metricsChanged)
public:
    explicit PosSystemTextInputDialogState(PosSystemTextInputConfig config,
                                           QObject *parent = nullptr);

    QString title() const { return m_config.title; }
    QString text() const { return m_text; }
    // Keeps at most the maximum length in code points.
    void setText(const QString &text);
    QString counterText() const;
    int maxLength() const { return m_config.maxLength; }
    int lineLimit() const { return m_config.maxLines > 0 ? m_config.maxLines : 1; }
    bool multiLine() const { return lineLimit() > 1; }
    int enterKeyType() const;
    bool actionKeyCompletes() const { return m_config.maxLines < 2; }

    QSizeF screenSize() const { return m_screenSize; }
    void setScreenSize(const QSizeF &size);
    qreal keyboardInset() const { return m_keyboardInset; }
    void setKeyboardInset(qreal inset);
    bool compact() const { return m_metrics.compact; }
    int innerMargin() const { return m_metrics.innerMargin; }
    int sectionGap() const { return m_metrics.sectionGap; }
    int maxWidth() const { return m_metrics.maxWidth; }
    int maxHeight() const { return m_metrics.maxHeight; }

    // Done, or the action key of a one-line field.
    Q_INVOKABLE void complete();
    Q_INVOKABLE void useBuiltIn();
    Q_INVOKABLE void cancel();

signals:
    void textChanged();
    void metricsChanged();

private:
    void finishWith(PosSystemTextInputAction action);
    void updateMetrics();

    PosSystemTextInputConfig m_config;
    QString m_text;
    QSizeF m_screenSize;
    qreal m_keyboardInset = 0;
    PosSystemTextInputMetrics m_metrics;
};

// Opens the system text input over the window of `context`; a tap outside does not close it.
// Gives how it ended and the sanitised text, or nothing when the user cancels.
QCoro::Task<std::optional<PosSystemTextInputResult>>
showPosSystemTextInputDialog(QPointer<QQuickItem> context, QString initialText, QString title,
                             int maxLength, int maxLines, PosTextSanitizer sanitizer,
                             std::optional<Qt::EnterKeyType> textInputAction = std::nullopt);

} // namespace quorvale
