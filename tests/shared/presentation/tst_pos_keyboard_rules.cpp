/*
 * Checks the rules behind the on-screen keyboards without opening a window: cleaning of text, key
 * layouts, page switching, hardware keys, endings and size limits. Most tests are driven by
 * tables, where a row's type, limit and first text go into a state object, keys are fed to it, and
 * its value and ending are compared with the row. A state starts open, and once closed it either
 * holds a result or, when dismissed, holds none. Lengths are counted in code points and not in
 * QChars, which is why emoji appear in so many rows.
 */
#include "shared/presentation/keyboard/pos_staff_number_keyboard_dialog_state.h"
#include "shared/presentation/keyboard/pos_system_text_input_dialog_state.h"
#include "shared/presentation/keyboard/pos_virtual_input.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace quorvale;

namespace {

// Its size() is 2 but it counts as one character, so a rule that counted or cut by QChar would
// give a different answer in the rows that use it.
const QString emoji = QStringLiteral("\U0001F600"); // outside the basic plane: a surrogate pair

PosVirtualKeyboardType typeNamed(const QString &name)
{
    // value() throws when no type has that name, so a misspelt name in a row stops the test and
    // does not run it with some default.
    return posVirtualKeyboardTypeFromName(name).value();
}

// Rows written as "7 8 9 back" with ":n" after a key whose flex is n.
QStringList describe(const PosVirtualKeyRows &rows)
{
    // Plain strings let a single comparison cover the labels, their order and their flex, and make
    // a mismatch readable. A shift key of flex 2 followed by z becomes "shift:2 z".
    QStringList out;
    for (const auto &row : rows) {
        QStringList keys;
        for (const auto &key : row)
            keys.append(key.flex == 1 ? key.label : key.label + ':' + QString::number(key.flex));
        out.append(keys.join(' '));
    }
    return out;
}

// Obscuring is left at its default here; a test that needs it sets obscureText on the returned
// config before it builds the state.
PosVirtualKeyboardConfig keyboardConfig(const QString &type, int maxLength,
                                        const QString &initial = {})
{
    PosVirtualKeyboardConfig config;
    config.initialValue = initial;
    config.title = QStringLiteral("Note");
    config.type = typeNamed(type);
    config.maxLength = maxLength;
    return config;
}

// The three states a keyboard can be in after a key: still open, closed with a result, or closed
// without one.
enum class Ending { open, finished, dismissed };

Ending endingOf(const PosDialogSession &session)
{
    if (session.isOpen())
        return Ending::open;
    // What counts is whether a result exists, not what it holds. Enter on an empty text keyboard
    // gives an empty text and is still finished.
    return session.result() ? Ending::finished : Ending::dismissed;
}

} // namespace

// Lets the enum be stored in a QVariant, which the test table columns need. The macro has to stand
// at global scope and before the first use of the type in a column.
Q_DECLARE_METATYPE(Ending)

class TestPosKeyboardRules : public QObject
{
    Q_OBJECT
private slots:
    void sanitize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Control characters are removed and not turned into spaces, so the letters around them
        // close up.
        QTest::newRow("text drops tab, line break and DEL")
            << "text" << 0 << "a\tb\nc\x7f" << "abc";
        QTest::newRow("text keeps accents, Chinese and emoji")
            << "text" << 0 << QString("café 中文 " + emoji) << QString("café 中文 " + emoji);
        // Three emoji are six QChars. A limit of 2 keeps two whole emoji, where a cut by QChar
        // would keep just one.
        QTest::newRow("emoji count as one character") << "text" << 2
            << QString(emoji + emoji + emoji) << QString(emoji + emoji);
        QTest::newRow("search as text") << "search" << 0 << "pollo\tasado" << "polloasado";
        QTest::newRow("password keeps accents") << "password" << 0 << "pässwörd" << "pässwörd";
        QTest::newRow("email drops space and accent") << "email" << 0 << "jo sé@x.com"
                                                      << "jos@x.com";
        QTest::newRow("email passes its set") << "email" << 0 << "a.b+c-d_e@F9.io"
                                              << "a.b+c-d_e@F9.io";
        QTest::newRow("code") << "code" << 0 << "ab/CD-1_2.3 é:x" << "ab/CD-1_2.3x";
        // The first separator wins, whether comma or point, and it is not converted to the other.
        // The later point is dropped.
        QTest::newRow("decimal keeps the first separator as typed")
            << "decimal" << 0 << "1,5." << "1,5";
        // The same rule on a grouped amount: the point comes first and stays, the comma goes, and
        // all the digits are kept.
        QTest::newRow("decimal paste") << "decimal" << 0 << "1.234,56" << "1.23456";
        QTest::newRow("decimal drops signs and letters") << "decimal" << 0 << "-12a" << "12";
        QTest::newRow("integer drops separators") << "integer" << 0 << "1,2.3" << "123";
        // The middle character is an Arabic-Indic two, which Unicode classes as a digit. A test
        // with QChar::isDigit would let it pass; only 0 to 9 may.
        QTest::newRow("integer drops non-ASCII digits") << "integer" << 0 << "1٢3" << "13";
        QTest::newRow("bracketed IPv6 with port") << "networkAddress" << 0 << "[fe80::1]:9100"
                                                   << "[fe80::1]:9100";
        QTest::newRow("host name") << "networkAddress" << 0 << "printer-01.local_2"
                                   << "printer-01.local_2";
        // Characters are filtered one by one and the address is not parsed, so what follows the
        // slash joins the last number.
        QTest::newRow("address drops slash") << "networkAddress" << 0 << "10.0.0.5/24"
                                             << "10.0.0.524";
        QTest::newRow("cut at the maximum") << "integer" << 3 << "12345" << "123";
        // Filtering comes before the cut: "a1b2c3d4" becomes 1234 and then 123. Cutting to three
        // first would leave "a1b", and so just 1.
        QTest::newRow("rejected characters do not count") << "integer" << 3 << "a1b2c3d4"
                                                          << "123";
        QTest::newRow("zero is no limit") << "integer" << 0 << "123456" << "123456";
        QTest::newRow("negative is no limit") << "integer" << -1 << "123456" << "123456";
    }

    void sanitize()
    {
        QFETCH(QString, type);
        QFETCH(int, maxLength);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sanitizePosVirtualInput(text, typeNamed(type), maxLength), expected);
    }

    void codePoints()
    {
        // The text is three QChars long. Removing the last character has to take both halves of
        // the surrogate pair, or a broken half would stay behind.
        QCOMPARE(posCodePointCount(QString("a" + emoji)), 2);
        QCOMPARE(posWithoutLastCodePoint(QString("a" + emoji)), QStringLiteral("a"));
        QCOMPARE(posWithoutLastCodePoint(QStringLiteral("ab")), QStringLiteral("a"));
        QCOMPARE(posWithoutLastCodePoint(QString()), QString());
        // One bullet for each code point, so the obscured text is as long as the counter says and
        // an emoji does not show as two.
        QCOMPARE(posObscuredText(QString("a" + emoji)), QStringLiteral("••"));
        // Goes from name to type and back, so the two lookups cannot drift apart for these names.
        for (const QString name : {"text", "search", "email", "password", "code", "decimal",
                                   "integer", "networkAddress"}) {
            QCOMPARE(posVirtualKeyboardTypeName(typeNamed(name)), name);
        }
        // Names are matched by exact case, and an unknown name gives an empty optional, not a
        // fallback type.
        QVERIFY(!posVirtualKeyboardTypeFromName(QStringLiteral("Text")));
    }

    void keyRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("uppercase");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<QStringList>("rows");

        // Both number types share these three rows. They differ only in the last one, where
        // decimal has a comma and a point around the zero.
        const QStringList pad = {"7 8 9 back", "4 5 6 clear", "1 2 3 00"};
        QTest::newRow("decimal") << "decimal" << false << false
                                 << (pad + QStringList{", 0:2 ."});
        // The symbols flag is set on purpose: a number pad has no second page and must ignore it.
        QTest::newRow("integer has no separators") << "integer" << false << true
                                                   << (pad + QStringList{"0:2"});
        const QString digits = "1 2 3 4 5 6 7 8 9 0";
        // The letter pages of text and email share this row. Its flexes add up to 11, as do those
        // of the row above it, 2 + 7 + 2.
        const QString bottom = "symbols:2 @ . - _ space:3 clear:2";
        QTest::newRow("letters") << "text" << false << false
                                 << QStringList{digits, "q w e r t y u i o p",
                                                "a s d f g h j k l",
                                                "shift:2 z x c v b n m back:2", bottom};
        QTest::newRow("capitals") << "email" << true << false
                                  << QStringList{digits, "Q W E R T Y U I O P",
                                                 "A S D F G H J K L",
                                                 "shift:2 Z X C V B N M back:2", bottom};
        // Capitals are switched on to show that they change nothing here. The shift row is gone on
        // this page, so back moves down to the last row.
        QTest::newRow("symbols whatever the case")
            << "networkAddress" << true << true
            << QStringList{"! @ # $ % ^ & * ( )", "+ = [ ] { } < > ? /",
                           ": ; ' \" , . \\ | ~ `", "letters:2 - _ space:4 clear:2 back:2"};
    }

    void keyRows()
    {
        QFETCH(QString, type);
        QFETCH(bool, uppercase);
        QFETCH(bool, symbols);
        QFETCH(QStringList, rows);
        QCOMPARE(describe(posVirtualKeyboardRows(typeNamed(type), uppercase, symbols)), rows);
    }

    // The keys are the labels from the key rows, so words such as "back" and "space" stand for
    // actions or characters and are not typed as words.
    void pressing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");

        // The final point is dropped because the comma already serves as the separator.
        QTest::newRow("decimal 1,5") << "decimal" << 20 << "" << QStringList{"1", ",", "5", "."}
                                     << "1,5";
        // A key with two characters is not refused as a whole when only one fits: 12 and 00 make
        // 1200, cut to 120.
        QTest::newRow("00 with one place left") << "decimal" << 3 << "12" << QStringList{"00"}
                                                << "120";
        QTest::newRow("email drops space") << "email" << 20 << "" << QStringList{"a", "space", "b"}
                                           << "ab";
        QTest::newRow("text keeps space") << "text" << 20 << "" << QStringList{"a", "space", "b"}
                                          << "a b";
        QTest::newRow("back on empty") << "text" << 20 << "" << QStringList{"back"} << "";
        QTest::newRow("back removes an emoji whole")
            << "text" << 20 << QString("a" + emoji) << QStringList{"back"} << "a";
        QTest::newRow("clear") << "text" << 20 << "abc" << QStringList{"clear"} << "";
        QTest::newRow("full value takes nothing") << "integer" << 2 << "12" << QStringList{"3"}
                                                  << "12";
        // These keys switch the page or the case. Their labels must not end up in the value.
        QTest::newRow("page keys type nothing")
            << "text" << 20 << "" << QStringList{"shift", "symbols", "letters"} << "";
        // No key is pressed, so the cleaning has to happen when the state is built: 1a2b3c4
        // becomes 1234 and is cut to 123.
        QTest::newRow("initial value cleaned and cut")
            << "integer" << 3 << "1a2b3c4" << QStringList{} << "123";
    }

    void pressing()
    {
        QFETCH(QString, type);
        QFETCH(int, maxLength);
        QFETCH(QString, initial);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);

        PosVirtualKeyboardDialogState state(keyboardConfig(type, maxLength, initial));
        for (const QString &key : keys)
            state.press(key);
        QCOMPARE(state.value(), expected);
        // None of these keys ends the input, not even on an empty or a full value.
        QVERIFY(state.isOpen());
    }

    void countersAndObscuring()
    {
        PosVirtualKeyboardDialogState cut(keyboardConfig("text", 3, "abcdef"));
        // The counter shows the text that was kept, three characters, and not the six that were
        // passed in.
        QCOMPARE(cut.counterText(), QStringLiteral("3/3"));

        PosVirtualKeyboardConfig config = keyboardConfig("password", 200, "pa" + emoji);
        config.obscureText = true;
        PosVirtualKeyboardDialogState secret(config);
        // The text is four QChars but three code points, so there are three bullets and the
        // counter below agrees with 3.
        QCOMPARE(secret.displayText(), QStringLiteral("•••"));
        QCOMPARE(secret.counterText(), QStringLiteral("3/200"));
        QVERIFY(!secret.supportsSystemInput());
        QVERIFY(PosVirtualKeyboardDialogState(keyboardConfig("search", 10)).supportsSystemInput());
        // A secret typed as free text still stays off the system text input, which shows it.
        PosVirtualKeyboardConfig obscuredText = keyboardConfig("text", 10);
        obscuredText.obscureText = true;
        QVERIFY(!PosVirtualKeyboardDialogState(obscuredText).supportsSystemInput());
    }

    void pages()
    {
        // A code keyboard opens on capitals and a text keyboard on small letters, so the starting
        // case depends on the type.
        PosVirtualKeyboardDialogState code(keyboardConfig("code", 10));
        QVERIFY(code.uppercase());
        // Row 0 holds the digits, so row 1 is the first row of letters and its first key shows the
        // case in use.
        QCOMPARE(code.rows().at(1).at(0).label, QStringLiteral("Q"));

        PosVirtualKeyboardDialogState text(keyboardConfig("text", 10));
        QVERIFY(!text.uppercase());
        QSignalSpy pageChanges(&text, &PosVirtualKeyboardDialogState::pageChanged);
        text.press("shift");
        text.press("shift");
        QVERIFY(!text.uppercase());
        // The third shift leaves capitals on. The visit to the symbols page must not lose them, so
        // Q is back when the letters return.
        text.press("shift");
        text.press("symbols");
        QCOMPARE(text.rows().at(0).at(0).label, QStringLiteral("!"));
        text.press("letters");
        QCOMPARE(text.rows().at(1).at(0).label, QStringLiteral("Q"));
        // One signal for each switch: three for shift, one for symbols and one for letters.
        QCOMPARE(pageChanges.size(), 5);
    }

    // `text` is what the key event carries and `handled` is whether the keyboard used the key up.
    // A key that is not handled is left for others to act on.
    void hardwareKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Ending>("ending");

        const int none = Qt::NoModifier;
        // An empty text is a valid answer here, unlike on the staff number keyboard, which stays
        // open.
        QTest::newRow("Enter on empty returns the empty text")
            << "text" << "" << int(Qt::Key_Return) << none << "\r" << true << "" << Ending::finished;
        // The keypad's Enter is a key code of its own and comes with the keypad modifier, so
        // neither may keep it from completing.
        QTest::newRow("keypad Enter") << "integer" << "12" << int(Qt::Key_Enter)
                                      << int(Qt::KeypadModifier) << "\r" << true << "12"
                                      << Ending::finished;
        // The typed text stays in the state, but the ending carries no result, so a caller cannot
        // take it for an answer.
        QTest::newRow("Escape") << "text" << "abc" << int(Qt::Key_Escape) << none << "\x1b"
                                << true << "abc" << Ending::dismissed;
        QTest::newRow("Backspace") << "text" << QString("a" + emoji) << int(Qt::Key_Backspace)
                                   << none << "\b" << true << "a" << Ending::open;
        QTest::newRow("Delete clears") << "text" << "abc" << int(Qt::Key_Delete) << none
                                       << "\x7f" << true << "" << Ending::open;
        QTest::newRow("typed character") << "text" << "a" << int(Qt::Key_B) << none << "b"
                                         << true << "ab" << Ending::open;
        // The code keyboard shows capitals at first, but that concerns its own keys; a character
        // typed on hardware is taken as it comes.
        QTest::newRow("code keeps lower case") << "code" << "" << int(Qt::Key_A) << none << "a"
                                               << true << "a" << Ending::open;
        // The point is dropped from a whole number, yet the key counts as handled, so it does not
        // travel on to something else.
        QTest::newRow("dropped character still handled")
            << "integer" << "1" << int(Qt::Key_Period) << none << "." << true << "1"
            << Ending::open;
        QTest::newRow("typed tab dropped") << "text" << "a" << int(Qt::Key_Tab) << none << "\t"
                                           << true << "a" << Ending::open;
        // A function key brings no text, so there is nothing to type and the keyboard lets it
        // pass.
        QTest::newRow("key without a character passes on")
            << "text" << "a" << int(Qt::Key_F5) << none << "" << false << "a" << Ending::open;
    }

    void hardwareKeys()
    {
        QFETCH(QString, type);
        QFETCH(QString, initial);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(QString, value);
        QFETCH(Ending, ending);

        PosVirtualKeyboardDialogState state(keyboardConfig(type, 200, initial));
        QCOMPARE(state.handleKey(key, modifiers, text), handled);
        QCOMPARE(state.value(), value);
        QCOMPARE(endingOf(state), ending);
        // The result is read only for a finished keyboard, since a dismissed or open one has none
        // to dereference.
        if (ending == Ending::finished)
            QCOMPARE(state.result()->toString(), value);
        // A closed keyboard takes no more keys.
        if (ending != Ending::open)
            QVERIFY(!state.handleKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    }

    void pasteGoesThroughTheSanitiser()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        PosVirtualKeyboardDialogState state(keyboardConfig("decimal", 200));
        clipboard->setText(QStringLiteral("1.234,56"));
        // Ctrl+V arrives with a control character as its text. It has to be recognised as a paste
        // first, or it would be treated as a typed character and dropped.
        QVERIFY(state.handleKey(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")));
        QCOMPARE(state.value(), QStringLiteral("1.23456"));
        // Pasting from an emptied clipboard must leave the value as it is and not clear it.
        clipboard->clear();
        state.paste();
        QCOMPARE(state.value(), QStringLiteral("1.23456"));
    }

    void keyboardMetrics_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("keyHeight");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("maxHeight");
        // The height limit is the screen height less the screen margin above and below: 800 - 2 *
        // 20 = 760, or 780 with the compact margin of 10.
        QTest::newRow("desktop letters") << QSizeF(1280, 800) << false << false << 46 << 920 << 760;
        QTest::newRow("desktop pad") << QSizeF(1280, 800) << true << false << 46 << 470 << 760;
        // This row and the next are one below the limits of 900 and 650, and either alone is
        // enough for compact. The width of 920 is a ceiling and does not shrink with the screen.
        QTest::newRow("narrow") << QSizeF(899, 800) << false << true << 40 << 920 << 780;
        QTest::newRow("low") << QSizeF(1280, 649) << false << true << 40 << 920 << 629;
        // Exactly 900 by 650 is not compact yet, so both limits are exclusive: 650 - 2 * 20 = 610.
        QTest::newRow("edge") << QSizeF(900, 650) << false << false << 46 << 920 << 610;
    }

    void keyboardMetrics()
    {
        QFETCH(QSizeF, screen);
        QFETCH(bool, numeric);
        QFETCH(bool, compact);
        QFETCH(int, keyHeight);
        QFETCH(int, maxWidth);
        QFETCH(int, maxHeight);
        const auto metrics = posVirtualKeyboardMetrics(screen, numeric);
        QCOMPARE(metrics.compact, compact);
        QCOMPARE(metrics.keyHeight, keyHeight);
        QCOMPARE(metrics.innerMargin, compact ? 14 : 20);
        QCOMPARE(metrics.screenMargin, compact ? 10 : 20);
        QCOMPARE(metrics.maxWidth, maxWidth);
        QCOMPARE(metrics.maxHeight, maxHeight);
    }

    void normalizeStaffNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed and capitals") << " ab-12 " << "AB-12";
        QTest::newRow("foreign characters dropped") << "a/b_c d" << "ABCD";
        // Accented letters are removed and not reduced to their plain form, so no A or E appears.
        QTest::newRow("accented letters dropped") << "ä1é2" << "12";
        QTest::newRow("first 32 kept") << QString(40, 'x') << QString(32, 'X');
        // Dropping comes before the cut. Cutting the 34 characters to 32 first would keep the
        // slash and leave only 31 sevens.
        QTest::newRow("32 after dropping") << QString("/" + QString(33, '7')) << QString(32, '7');
        QTest::newRow("empty") << "" << "";
    }

    void normalizeStaffNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizePosStaffNumber(text), expected);
    }

    void staffNumberCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("capital") << "Z" << true;
        // Small letters are accepted here because normalising turns them into capitals.
        QTest::newRow("lower case") << "a" << true;
        QTest::newRow("digit") << "0" << true;
        QTest::newRow("hyphen") << "-" << true;
        // The function takes a string but accepts exactly one character, so nothing and a pair are
        // both refused, even when the pair holds valid letters.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two characters") << "ab" << false;
        QTest::newRow("underscore") << "_" << false;
        QTest::newRow("space") << " " << false;
        QTest::newRow("accented") << "é" << false;
    }

    void staffNumberCharacter()
    {
        QFETCH(QString, character);
        QFETCH(bool, accepted);
        QCOMPARE(isPosStaffNumberCharacter(character), accepted);
    }

    void staffKeyboardKeys()
    {
        const auto &rows = posStaffNumberKeyRows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[2].last(), QStringLiteral("-"));
        QCOMPARE(rows[3], (QStringList{"Z", "X", "C", "V", "B", "N", "M", "clear", "back"}));

        // The first value is normalised when the state is built. Back then takes off the 2 and 7
        // is added, which gives AB-17.
        PosStaffNumberKeyboardDialogState state(QStringLiteral(" ab-12 "), QStringLiteral("Staff"));
        QCOMPARE(state.value(), QStringLiteral("AB-12"));
        state.press("back");
        state.press("7");
        QCOMPARE(state.value(), QStringLiteral("AB-17"));
        state.press("clear");
        // Back on an empty value is harmless and leaves it empty.
        state.press("back");
        QCOMPARE(state.value(), QString());
        QVERIFY(!state.canComplete());
        // complete() itself refuses an empty staff number, so a caller that does not look at
        // canComplete() first still cannot end with one.
        state.complete();
        QVERIFY(state.isOpen());

        // One press more than the 32 that fit; the last is ignored and does not push out an
        // earlier digit.
        for (int i = 0; i < 33; ++i)
            state.press("9");
        QCOMPARE(state.value(), QString(32, '9'));
        QCOMPARE(state.counterText(), QStringLiteral("32/32"));
        state.complete();
        QCOMPARE(state.result()->toString(), QString(32, '9'));
    }

    void staffHardwareKeys_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Ending>("ending");
        QTest::newRow("lower case becomes a capital") << "A" << int(Qt::Key_B) << "b" << true
                                                      << "AB" << Ending::open;
        // Unlike on the text keyboard, a character that a staff number cannot hold is reported as
        // not handled. The space below behaves the same.
        QTest::newRow("underscore passes on") << "A" << int(Qt::Key_Underscore) << "_" << false
                                              << "A" << Ending::open;
        QTest::newRow("space passes on") << "A" << int(Qt::Key_Space) << " " << false << "A"
                                         << Ending::open;
        // Enter is used up even though it completes nothing, so it cannot trigger something else
        // while the keyboard stays open.
        QTest::newRow("Enter on empty stays open") << "" << int(Qt::Key_Return) << "\r" << true
                                                   << "" << Ending::open;
        QTest::newRow("Enter completes") << "A1" << int(Qt::Key_Enter) << "\r" << true << "A1"
                                         << Ending::finished;
        QTest::newRow("Escape") << "A1" << int(Qt::Key_Escape) << "\x1b" << true << "A1"
                                << Ending::dismissed;
        QTest::newRow("Backspace") << "A1" << int(Qt::Key_Backspace) << "\b" << true << "A"
                                   << Ending::open;
        QTest::newRow("Delete") << "A1" << int(Qt::Key_Delete) << "\x7f" << true << ""
                                << Ending::open;
    }

    void staffHardwareKeys()
    {
        QFETCH(QString, initial);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, handled);
        QFETCH(QString, value);
        QFETCH(Ending, ending);
        PosStaffNumberKeyboardDialogState state(initial, QStringLiteral("Staff"));
        QCOMPARE(state.handleKey(key, text), handled);
        QCOMPARE(state.value(), value);
        QCOMPARE(endingOf(state), ending);
    }

    void staffTextsAndMetrics()
    {
        PosStaffNumberKeyboardDialogState state(QString(), QStringLiteral("Staff"));
        state.setLangCode(QStringLiteral("zh-TW"));
        QCOMPARE(state.clearTooltip(), QStringLiteral("清除工號"));
        // A language without a text of its own gets the English one.
        state.setLangCode(QStringLiteral("de"));
        QCOMPARE(state.clearTooltip(), QStringLiteral("Clear staff number"));
        // Compact starts below a height of 560. The last check shows that a screen only 400 wide
        // still gets the full key height of 44.
        QVERIFY(posStaffNumberKeyboardMetrics(QSizeF(1280, 559)).compact);
        QCOMPARE(posStaffNumberKeyboardMetrics(QSizeF(1280, 559)).keyHeight, 39);
        QCOMPARE(posStaffNumberKeyboardMetrics(QSizeF(400, 560)).keyHeight, 44);
    }

    // An action of -1 means that the caller chose none, so the state has to pick the Enter key by
    // the number of lines.
    void systemInputLines_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("lineLimit");
        QTest::addColumn<int>("enterKeyType");
        QTest::addColumn<bool>("actionKeyCompletes");
        QTest::newRow("zero lines is one") << 0 << -1 << 1 << int(Qt::EnterKeyDone) << true;
        QTest::newRow("one line") << 1 << -1 << 1 << int(Qt::EnterKeyDone) << true;
        // With several lines Enter has to start a new line, so it cannot also complete the input.
        QTest::newRow("three lines") << 3 << -1 << 3 << int(Qt::EnterKeyReturn) << false;
        QTest::newRow("caller's action") << 1 << int(Qt::EnterKeyNext) << 1
                                         << int(Qt::EnterKeyNext) << true;
    }

    void systemInputLines()
    {
        QFETCH(int, maxLines);
        QFETCH(int, action);
        QFETCH(int, lineLimit);
        QFETCH(int, enterKeyType);
        QFETCH(bool, actionKeyCompletes);
        PosSystemTextInputConfig config;
        config.maxLines = maxLines;
        // Set only when the row gives one. Otherwise the field keeps its default, and the state's
        // own choice is what gets tested.
        if (action >= 0)
            config.textInputAction = Qt::EnterKeyType(action);
        PosSystemTextInputDialogState state(config);
        QCOMPARE(state.lineLimit(), lineLimit);
        QCOMPARE(state.enterKeyType(), enterKeyType);
        QCOMPARE(state.actionKeyCompletes(), actionKeyCompletes);
    }

    void systemInputEndings()
    {
        // The text may hold five characters on three lines, and the sanitizer applies the rules
        // and limit of the text type.
        auto make = [](const QString &initial) {
            PosSystemTextInputConfig config;
            config.initialText = initial;
            config.maxLength = 5;
            config.maxLines = 3;
            config.sanitizer = [](const QString &text) {
                return sanitizePosVirtualInput(text, PosVirtualKeyboardType::text, 5);
            };
            return config;
        };
        PosSystemTextInputDialogState lines(make(QString()));
        // Three lines are allowed, but the sanitizer drops line breaks, so the submitted result is
        // "abc".
        lines.setText(QStringLiteral("a\nb\nc"));
        lines.complete();
        QCOMPARE(PosSystemTextInputResult::fromVariant(*lines.result()),
                 (PosSystemTextInputResult{PosSystemTextInputAction::submit, QStringLiteral("abc")}));

        PosSystemTextInputDialogState empty(make(QString()));
        // This closes the input with a result too. Its action, not its text, tells the caller that
        // it was no submit.
        empty.useBuiltIn();
        QCOMPARE(PosSystemTextInputResult::fromVariant(*empty.result()),
                 (PosSystemTextInputResult{PosSystemTextInputAction::useBuiltIn, QString()}));

        PosSystemTextInputDialogState cancelled(make(QStringLiteral("abc")));
        // Cancelling leaves no result at all, not even the text that was there at the start.
        cancelled.cancel();
        QVERIFY(!cancelled.isOpen());
        QVERIFY(!cancelled.result());

        // Two Chinese characters, one emoji and xyz make six code points, so only the z is cut.
        // Counting QChars would have lost the y as well.
        PosSystemTextInputDialogState capped(make(QString("中文" + emoji + "xyz")));
        QCOMPARE(capped.text(), QString("中文" + emoji + "xy"));
        QCOMPARE(capped.counterText(), QStringLiteral("5/5"));
        // A map with an action that is not known gives an empty optional and is not read as a
        // submit.
        QVERIFY(!PosSystemTextInputResult::fromVariant(QVariantMap{{"action", "other"}}));
    }

    void systemInputMetrics()
    {
        // Compact starts below a width of 700; at exactly 700 by 520 the layout is still the full
        // one.
        QVERIFY(posSystemTextInputMetrics(QSizeF(699, 900), 0).compact);
        QVERIFY(!posSystemTextInputMetrics(QSizeF(700, 520), 0).compact);
        // The second argument is taken off the height: 800 - 300 leaves 500, which is low enough
        // for compact, and 24 less for the margins gives 476.
        const auto raised = posSystemTextInputMetrics(QSizeF(1280, 800), 300);
        QVERIFY(raised.compact);
        QCOMPARE(raised.maxHeight, 476);
        // Here only 100 would be left, so the limit stops at a floor of 240 and the dialog keeps a
        // usable height.
        QCOMPARE(posSystemTextInputMetrics(QSizeF(1280, 300), 200).maxHeight, 240);
    }
};

// The tests need an application object with GUI support, since the paste test uses the clipboard.
// The moc output is included below because the Q_OBJECT class is declared in this source and not
// in a header.
QTEST_MAIN(TestPosKeyboardRules)
#include "tst_pos_keyboard_rules.moc"
