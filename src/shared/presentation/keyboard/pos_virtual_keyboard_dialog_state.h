#pragma once

#include "shared/presentation/keyboard/pos_virtual_input.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QVariantList>

#include <optional>

namespace quorvale {

// One key: its label and its share of the row's width. "shift", "symbols", "letters", "space",
// "clear" and "back" are function keys; any other label is typed as it stands ("00" types two
// zeros).
struct PosVirtualKeySpec {
    QString label;
    int flex = 1;

    bool isFunctionKey() const;
    bool operator==(const PosVirtualKeySpec &) const = default;
};
using PosVirtualKeyRows = QList<QList<PosVirtualKeySpec>>;

// The rows on screen: the numeric pad for numeric types, else the symbols page or the letters
// page in the chosen case.
PosVirtualKeyRows posVirtualKeyboardRows(PosVirtualKeyboardType type, bool uppercase,
                                         bool symbols);

// Sizes that change on small screens (less than 650 high or 900 wide).
struct PosVirtualKeyboardMetrics {
    bool compact = false;
    int keyHeight = 46;
    int screenMargin = 20;
    int innerMargin = 20;
    int sectionGap = 14; // after the header, the display and the system keyboard button
    int bottomGap = 10;  // above Cancel and Done
    int maxWidth = 920;
    int maxHeight = 0;

    bool operator==(const PosVirtualKeyboardMetrics &) const = default;
};
PosVirtualKeyboardMetrics posVirtualKeyboardMetrics(const QSizeF &screen, bool numeric);

struct PosVirtualKeyboardConfig {
    QString initialValue;
    QString title;
    PosVirtualKeyboardType type = PosVirtualKeyboardType::text;
    int maxLength = 0;
    int maxLines = 1;
    std::optional<Qt::EnterKeyType> textInputAction;
    bool obscureText = false;
};

// The on-screen keyboard's editing state. It finishes its session with the value (Done, Enter, a
// confirmed system text input) or dismisses it (Cancel, close, Escape); every edit passes the
// sanitiser of the keyboard's type and maximum length.
class PosVirtualKeyboardDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showPosVirtualKeyboard")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString keyboardType READ keyboardTypeName CONSTANT)
    Q_PROPERTY(bool numeric READ numeric CONSTANT)
    Q_PROPERTY(bool supportsSystemInput READ supportsSystemInput CONSTANT)
    Q_PROPERTY(bool obscureText READ obscureText CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY valueChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY valueChanged)
    Q_PROPERTY(bool uppercase READ uppercase NOTIFY pageChanged)
    Q_PROPERTY(bool symbols READ symbols NOTIFY pageChanged)
    // Rows of keys: {label, flex, functionKey, text, icon}; `icon` names a PosIcon for the
    // function keys drawn as icons, `text` is the face otherwise.
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY pageChanged)
    Q_PROPERTY(QSizeF screenSize READ screenSize WRITE setScreenSize NOTIFY metricsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY metricsChanged)
    Q_PROPERTY(int keyHeight READ keyHeight NOTIFY metricsChanged)
    Q_PROPERTY(int screenMargin READ screenMargin NOTIFY metricsChanged)
    Q_PROPERTY(int innerMargin READ innerMargin NOTIFY metricsChanged)
    Q_PROPERTY(int sectionGap READ sectionGap NOTIFY metricsChanged)
    Q_PROPERTY(int bottomGap READ bottomGap NOTIFY metricsChanged)
    Q_PROPERTY(int maxWidth READ maxWidth NOTIFY metricsChanged)
    Q_PROPERTY(int maxHeight READ maxHeight NOTIFY metricsChanged)
public:
    explicit PosVirtualKeyboardDialogState(PosVirtualKeyboardConfig config,
                                           QObject *parent = nullptr);

    const PosVirtualKeyboardConfig &config() const { return m_config; }
    QString title() const { return m_config.title; }
    QString keyboardTypeName() const { return posVirtualKeyboardTypeName(m_config.type); }
    bool numeric() const { return posVirtualKeyboardIsNumeric(m_config.type); }
    bool supportsSystemInput() const;
    bool obscureText() const { return m_config.obscureText; }
    QString value() const { return m_value; }
    QString displayText() const;
    QString counterText() const;
    bool uppercase() const { return m_uppercase; }
    bool symbols() const { return m_symbols; }
    PosVirtualKeyRows rows() const;
    QVariantList rowsForView() const;

    QSizeF screenSize() const { return m_screenSize; }
    void setScreenSize(const QSizeF &size);
    const PosVirtualKeyboardMetrics &metrics() const { return m_metrics; }
    bool compact() const { return m_metrics.compact; }
    int keyHeight() const { return m_metrics.keyHeight; }
    int screenMargin() const { return m_metrics.screenMargin; }
    int innerMargin() const { return m_metrics.innerMargin; }
    int sectionGap() const { return m_metrics.sectionGap; }
    int bottomGap() const { return m_metrics.bottomGap; }
    int maxWidth() const { return m_metrics.maxWidth; }
    int maxHeight() const { return m_metrics.maxHeight; }

    Q_INVOKABLE void press(const QString &label);
    // A key-down or key-repeat event; false when the event should pass on.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString &text);
    Q_INVOKABLE void paste();
    Q_INVOKABLE void complete();
    Q_INVOKABLE void cancel();
    // The platform's text input over this keyboard (free text and search only).
    Q_INVOKABLE void openSystemInput(QQuickItem *context);
    QCoro::Task<> runSystemInput(QPointer<QQuickItem> context);

signals:
    void valueChanged();
    void pageChanged();
    void metricsChanged();
    // Hardware keys keep reaching the dialog after a tap.
    void focusRequested();

private:
    void append(const QString &added);
    void setValue(const QString &value);

    PosVirtualKeyboardConfig m_config;
    QString m_value;
    bool m_uppercase;
    bool m_symbols = false;
    QSizeF m_screenSize;
    PosVirtualKeyboardMetrics m_metrics;
};

// Opens the on-screen keyboard over the window of `context`; a tap outside does not close it.
// Gives the confirmed text, or nothing when the user cancels. The caller applies the result.
QCoro::Task<std::optional<QString>>
showPosVirtualKeyboard(QPointer<QQuickItem> context, QString initialValue, QString title,
                       int maxLength, int maxLines, PosVirtualKeyboardType type,
                       bool obscureText = false,
                       std::optional<Qt::EnterKeyType> textInputAction = std::nullopt);

} // namespace quorvale
