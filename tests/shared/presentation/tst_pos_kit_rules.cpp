/*
 * Checks the presentation rules shared by the kit: keyboard titles, hardware keys in a text field,
 * language choice, button layouts, scroll targets and column counts. Most checks are table-driven:
 * Qt Test runs the slot ending in _data first, then runs the slot of the same base name once for
 * each row. The pure functions are called with plain numbers and their results compared, while the
 * field and selector states are built afresh in the slot that uses them, so no row depends on an
 * earlier one. Field rows compare the return value, the controller's text and the ordered list of
 * signals, which together pin down what a key did.
 */
#include "shared/presentation/input/pos_virtual_input_field_state.h"
#include "shared/presentation/language/pos_language_selector_state.h"
#include "shared/presentation/pos_decision_action_layout.h"
#include "shared/presentation/pos_kit.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvale;

namespace {

// Gives an invalid QVariant, the state of a value that was not supplied. It differs from
// QVariant::fromValue(nullptr), which is a valid variant holding a null, and the title table
// covers both.
QVariant undefinedValue()
{
    return {};
}

// A field over a controller, recording its callbacks in order.
struct FieldFixture {
    // Declared before the field, so it is destroyed after it; the field is given a pointer to this
    // object and must not outlive it.
    PosTextController controller;
    PosVirtualInputFieldState field;
    // Each entry is the signal name, followed by a colon and the text where the signal carries
    // one, so "changed:" alone means a change to empty text.
    QStringList calls;

    FieldFixture(const QString &type, const QString &text, int maxLength = 200)
    {
        // The text is set before the signals are connected, so filling the field leaves no entry
        // in calls and the rows list just what the key caused.
        controller.setText(text);
        field.setController(&controller);
        field.setKeyboardTypeName(type);
        field.setMaxLength(maxLength);
        // The lambdas capture this, so the fixture has to stay where it was built; its QObject
        // members already rule out copying.
        QObject::connect(&field, &PosVirtualInputFieldState::changed,
                         [this](const QString &t) { calls.append("changed:" + t); });
        QObject::connect(&field, &PosVirtualInputFieldState::editingComplete,
                         [this] { calls.append("editingComplete"); });
        QObject::connect(&field, &PosVirtualInputFieldState::submitted,
                         [this](const QString &t) { calls.append("submitted:" + t); });
        QObject::connect(&field, &PosVirtualInputFieldState::focusReleased,
                         [this] { calls.append("focusReleased"); });
    }
};

} // namespace

class TestPosKitRules : public QObject
{
    Q_OBJECT
private slots:
    void keyboardTitle_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("label");
        QTest::addColumn<QVariant>("hint");
        QTest::addColumn<QString>("title");
        QTest::newRow("label") << "en" << "text" << QVariant("Account") << QVariant("x")
                               << "Account";
        QTest::newRow("missing label uses the hint") << "en" << "text" << undefinedValue()
                                                     << QVariant("Search dishes") << "Search dishes";
        QTest::newRow("null label uses the hint")
            << "en" << "text" << QVariant::fromValue(nullptr) << QVariant("Hint") << "Hint";
        // An empty label still counts as given, so the hint is passed over, and the empty result
        // then gives way to the title for the keyboard type. Treating empty like null here would
        // yield "Hint".
        QTest::newRow("empty label falls back, not to the hint")
            << "en" << "text" << QVariant("") << QVariant("Hint") << "Enter text";
        // The same rule one step on: with no label the hint is chosen, and because it is empty the
        // search type's own title is used.
        QTest::newRow("empty hint falls back") << "en" << "search" << undefinedValue()
                                               << QVariant("") << "Search";
        QTest::newRow("decimal in English") << "en" << "decimal" << undefinedValue()
                                            << undefinedValue() << "Enter amount";
        QTest::newRow("decimal in Spanish") << "es" << "decimal" << undefinedValue()
                                            << undefinedValue() << "Introducir importe";
        QTest::newRow("integer, traditional Chinese") << "zh-TW" << "integer" << undefinedValue()
                                                      << undefinedValue() << "輸入數字";
        QTest::newRow("search, simplified Chinese") << "zh-CN" << "search" << undefinedValue()
                                                    << undefinedValue() << "搜索";
        // Covers both defaults at once: a type without a title of its own takes the general text
        // title, and a language without a translation takes English.
        QTest::newRow("other type, other language") << "fr" << "networkAddress"
                                                    << undefinedValue() << undefinedValue()
                                                    << "Enter text";
    }

    void keyboardTitle()
    {
        QFETCH(QString, lang);
        QFETCH(QString, type);
        QFETCH(QVariant, label);
        QFETCH(QVariant, hint);
        QFETCH(QString, title);
        // value() is taken without a check, so the type column must hold names that the lookup
        // recognises.
        QCOMPARE(posVirtualInputKeyboardTitle(lang, posVirtualKeyboardTypeFromName(type).value(),
                                              label, hint),
                 title);
    }

    void fieldHardwareKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("keyText");
        // True means the key was consumed, which is separate from whether the text changed;
        // several rows expect true with no calls.
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("calls");

        // Held as an int because the type of each streamed value must match its column. For the
        // same reason the key constants are cast with int().
        const int none = Qt::NoModifier;
        // The order matters: editingComplete comes before submitted, and no changed is sent
        // because the text stays "abc".
        QTest::newRow("Enter submits the current text")
            << "text" << 200 << "abc" << int(Qt::Key_Return) << none << "\r" << true << "abc"
            << QStringList{"editingComplete", "submitted:abc"};
        // The key text "\t" is not empty, yet it is neither appended nor consumed, so focus can
        // move on.
        QTest::newRow("Tab passes on") << "text" << 200 << "abc" << int(Qt::Key_Tab) << none
                                       << "\t" << false << "abc" << QStringList{};
        QTest::newRow("Escape gives up focus") << "text" << 200 << "abc" << int(Qt::Key_Escape)
                                               << none << "\x1b" << true << "abc"
                                               << QStringList{"focusReleased"};
        QTest::newRow("Backspace") << "text" << 200 << "ab" << int(Qt::Key_Backspace) << none
                                   << "\b" << true << "a" << QStringList{"changed:a"};
        QTest::newRow("Backspace on empty") << "text" << 200 << "" << int(Qt::Key_Backspace)
                                            << none << "\b" << true << "" << QStringList{};
        QTest::newRow("Delete on empty changes nothing")
            << "text" << 200 << "" << int(Qt::Key_Delete) << none << "\x7f" << true << ""
            << QStringList{};
        // Delete empties the whole field, unlike Backspace, which takes one character: "ab"
        // becomes "" here but "a" there.
        QTest::newRow("Delete clears") << "text" << 200 << "ab" << int(Qt::Key_Delete) << none
                                       << "\x7f" << true << "" << QStringList{"changed:"};
        QTest::newRow("typing appends") << "email" << 200 << "a" << int(Qt::Key_At) << none
                                        << "@" << true << "a@" << QStringList{"changed:a@"};
        // With a limit of 3 and "123" already present, the 4 is dropped without a signal, but the
        // key still counts as handled.
        QTest::newRow("typing into a full field") << "integer" << 3 << "123" << int(Qt::Key_4)
                                                  << none << "4" << true << "123" << QStringList{};
        QTest::newRow("rejected character") << "integer" << 5 << "12" << int(Qt::Key_A) << none
                                            << "a" << true << "12" << QStringList{};
        // A key that brings no text and has no role of its own is left to others, so handled is
        // false.
        QTest::newRow("no character passes on") << "text" << 200 << "a" << int(Qt::Key_F2)
                                                << none << "" << false << "a" << QStringList{};
    }

    void fieldHardwareKeys()
    {
        QFETCH(QString, type);
        QFETCH(int, maxLength);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, keyText);
        QFETCH(bool, handled);
        QFETCH(QString, value);
        QFETCH(QStringList, calls);

        FieldFixture fixture(type, text, maxLength);
        // The key has to be sent before the text and the calls are read, since both record its
        // effect.
        QCOMPARE(fixture.field.handleKey(key, modifiers, keyText), handled);
        QCOMPARE(fixture.controller.text(), value);
        QCOMPARE(fixture.calls, calls);
    }

    void fieldObscuresAndFollowsItsController()
    {
        // The password keyboard type alone does not hide the text; the first check sees it in
        // clear until setObscureText(true). The ä makes sure characters are counted, not UTF-8
        // bytes: six bullets, though the text takes seven bytes.
        FieldFixture fixture("password", "pässwd");
        QCOMPARE(fixture.field.displayText(), QStringLiteral("pässwd"));
        fixture.field.setObscureText(true);
        QCOMPARE(fixture.field.displayText(), QStringLiteral("••••••"));
        // While obscured, the accessible value gives the length instead of the text.
        QCOMPARE(fixture.field.accessibleValue(), QStringLiteral("6"));

        PosTextController other;
        other.setText(QStringLiteral("xy"));
        QSignalSpy textChanges(&fixture.field, &PosVirtualInputFieldState::textChanged);
        fixture.field.setController(&other);
        QCOMPARE(fixture.field.text(), QStringLiteral("xy"));
        // The swap may itself emit textChanged, so the count after it is the baseline for the next
        // two checks.
        const int afterSwap = int(textChanges.size());
        // A change in the former controller must no longer reach the field; a connection left
        // behind would raise the count.
        fixture.controller.setText(QStringLiteral("old one moves no more"));
        QCOMPARE(textChanges.size(), afterSwap);
        other.setText(QStringLiteral("xyz"));
        QCOMPARE(textChanges.size(), afterSwap + 1);
        // Obscuring belongs to the field and survives the change of controller, so "xyz" shows as
        // three bullets.
        QCOMPARE(fixture.field.displayText(), QStringLiteral("•••"));
    }

    void languageOption_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // The code matches regardless of case, and the region counts: this must find zh-TW at
        // index 3, not zh-CN at 2.
        QTest::newRow("lower-case traditional Chinese") << "zh-tw" << 3 << "繁體中文";
        // Codes that match no entry select index 0, so the first option doubles as the default.
        QTest::newRow("language without an entry") << "vi" << 0 << "Español";
        QTest::newRow("unknown code") << "xx-YY" << 0 << "Español";
        QTest::newRow("Norwegian") << "no" << 22 << "Norsk";
        QTest::newRow("last entry") << "th" << 25 << "ไทย";
        // With no entry for the region, the language part decides: en-GB finds en at index 1.
        QTest::newRow("English") << "en-GB" << 1 << "English";
    }

    void languageOption()
    {
        QFETCH(QString, code);
        QFETCH(int, index);
        QFETCH(QString, name);
        POSLanguageSelectorState state;
        state.setCurrentCode(code);
        QCOMPARE(state.currentIndex(), index);
        QCOMPARE(state.currentName(), name);
    }

    void languageMenu()
    {
        const auto &options = posLanguageOptions();
        QCOMPARE(options.size(), 26);
        QStringList codes;
        for (const auto &option : options)
            codes.append(option.code);
        for (const QString missing : {"id", "ms", "fil", "mi", "vi"})
            QVERIFY(!codes.contains(missing));
        // The order is fixed because the indexes expected in the languageOption rows rest on it.
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(codes.mid(0, 4), (QStringList{"es", "en", "zh-CN", "zh-TW"}));
        QCOMPARE(options[2].shortLabel, QStringLiteral("中"));

        POSLanguageSelectorState state;
        state.setCurrentCode(QStringLiteral("en"));
        QCOMPARE(state.tooltip(), QStringLiteral("Change language"));
        QVERIFY(!state.onPrimary());
        state.setVariantName(QStringLiteral("onPrimary"));
        QVERIFY(state.onPrimary());
    }

    void decisionLayout_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("withLeading");
        QTest::addColumn<bool>("stacked");
        // The breakpoint itself belongs to the one-row layout, so 720 stays in a row and 719
        // stacks. Widths are written with .0 to match the qreal column.
        QTest::newRow("at the breakpoint one row") << 720.0 << true << false;
        QTest::newRow("one below stacks") << 719.0 << true << true;
        QTest::newRow("stacked without leading") << 400.0 << false << true;
        QTest::newRow("wide without leading") << 1000.0 << false << false;
    }

    void decisionLayout()
    {
        QFETCH(qreal, width);
        QFETCH(bool, withLeading);
        QFETCH(bool, stacked);
        const std::optional<QSizeF> leading =
            withLeading ? std::optional<QSizeF>(QSizeF(80, 40)) : std::nullopt;
        // The last two arguments are the breakpoint and the gap. The third button is the tallest
        // at 48, which makes the centring and the shared row height visible.
        const auto g = layoutPosDecisionActions(width, leading, QSizeF(100, 40), QSizeF(90, 40),
                                                QSizeF(120, 48), 720, 8);
        QCOMPARE(g.stacked, stacked);
        QCOMPARE(g.leading.has_value(), withLeading);
        // At width 720 the third button spans 600 to 720, the second 502 to 592, the first 394 to
        // 494 and the leading one 306 to 386. The first sits at (48 - 40) / 2 = 4 from the top.
        if (!stacked) {
            // One row, in order, ending at the right edge, centred in the row's height.
            QCOMPARE(g.third->right(), width);
            QCOMPARE(g.second->right() + 8, g.third->left());
            QCOMPARE(g.first->right() + 8, g.second->left());
            if (withLeading)
                QCOMPARE(g.leading->right() + 8, g.first->left());
            QCOMPARE(g.first->top(), 4.0);
            QCOMPARE(g.third->top(), 0.0);
            QCOMPARE(g.size.height(), 48.0);
            return;
        }
        // A leading item 40 high plus the gap of 8 pushes the first button down to 48; without one
        // the stack starts at 0 and leaves no empty gap.
        const qreal firstTop = withLeading ? 48.0 : 0.0;
        if (withLeading)
            QCOMPARE(*g.leading, QRectF(0, 0, 80, 40));
        QCOMPARE(*g.first, QRectF(0, firstTop, width, 40));
        // The second and third share the last row equally: at width 400 each gets (400 - 8) / 2 =
        // 196 and the third starts at 204. Both take the height of the taller, 48, so the second
        // grows from 40.
        const qreal half = (width - 8) / 2;
        QCOMPARE(*g.second, QRectF(0, firstTop + 48, half, 48));
        QCOMPARE(*g.third, QRectF(half + 8, firstTop + 48, half, 48));
        // After firstTop come 40 for the first button, 8 for the gap and 48 for the last row,
        // which makes 96.
        QCOMPARE(g.size.height(), firstTop + 96);
    }

    void actionBarWraps()
    {
        // The two need 100 + 8 + 120 = 228, so in 300 they share a row that starts at 300 - 228 =
        // 72.
        const auto fits = layoutPosEndAlignedRows(300, {QSizeF(100, 40), QSizeF(120, 40)}, 8);
        QCOMPARE(fits.rects[0], QRectF(72, 0, 100, 40));
        QCOMPARE(fits.rects[1], QRectF(180, 0, 120, 40));
        // In 200 the same 228 does not fit, so each gets its own row, aligned to the right edge by
        // itself: 200 - 100 = 100 and 200 - 120 = 80. The second row starts at 40 + 8 = 48.
        const auto stacks = layoutPosEndAlignedRows(200, {QSizeF(100, 40), QSizeF(120, 40)}, 8);
        QCOMPARE(stacks.rects[0], QRectF(100, 0, 100, 40));
        QCOMPARE(stacks.rects[1], QRectF(80, 48, 120, 40));
        QCOMPARE(stacks.size.height(), 88.0);
        // An empty list takes no room at all; the width is 0 too, not the 200 on offer.
        QCOMPARE(layoutPosEndAlignedRows(200, {}, 8).size, QSizeF(0, 0));
    }

    // A view 400 high over content 1000 high brings a span into view with the least movement.
    void revealedContentY_data()
    {
        QTest::addColumn<qreal>("contentY");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<qreal>("revealed");
        QTest::newRow("whole in view: stays") << 100.0 << 150.0 << 450.0 << 100.0;
        // The bottom edge decides the move: 550 - 400 = 150.
        QTest::newRow("below: its bottom at the view's") << 0.0 << 300.0 << 550.0 << 150.0;
        QTest::newRow("above: its top at the view's") << 500.0 << 300.0 << 550.0 << 300.0;
        // A span of 500 cannot fit in 400, so its top wins; aligning the bottom would give 300 and
        // hide the start.
        QTest::newRow("taller than the view: its top") << 0.0 << 200.0 << 700.0 << 200.0;
        // Aligning the bottom would give 1010 - 400 = 610, which is held to the furthest scroll
        // position, 1000 - 400 = 600.
        QTest::newRow("not past the content's end") << 0.0 << 900.0 << 1010.0 << 600.0;
        QTest::newRow("not before its start") << 300.0 << -8.0 << 100.0 << 0.0;
    }

    void revealedContentY()
    {
        QFETCH(qreal, contentY);
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(qreal, revealed);
        QCOMPARE(PosKit::revealedContentY(contentY, 400, 1000, top, bottom), revealed);
    }

    // Buttons side by side in equal parts, as many as read whole.
    void fittingColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("widest");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::newRow("all fit") << 400.0 << 108.0 << 3 << 3;
        // Three columns need 3 * 108 plus two gaps of 8, which is exactly 340, so an exact fit
        // counts as fitting.
        QTest::newRow("exactly") << 340.0 << 108.0 << 3 << 3;
        // Three would need 346, more than 320, while two need 228.
        QTest::newRow("one too wide: two a row") << 320.0 << 110.0 << 3 << 2;
        QTest::newRow("none beside another") << 200.0 << 150.0 << 3 << 1;
        QTest::newRow("wider than the row: still one") << 100.0 << 150.0 << 2 << 1;
        // The result stays at least 1 even with nothing to place, so a caller can divide by it.
        QTest::newRow("no buttons") << 300.0 << 0.0 << 0 << 1;
    }

    void fittingColumns()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, widest);
        QFETCH(int, count);
        QFETCH(int, columns);
        QCOMPARE(PosKit::fittingColumns(width, widest, count, 8), columns);
    }
};

// The macro supplies main and runs the class's slots. As the Q_OBJECT class is declared in a .cpp,
// its moc output has to be included below it, or the meta-object code would not be linked in.
QTEST_MAIN(TestPosKitRules)
#include "tst_pos_kit_rules.moc"
