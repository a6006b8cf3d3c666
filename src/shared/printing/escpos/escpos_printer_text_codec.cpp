#include "shared/printing/escpos/escpos_printer_text_codec.h"

#include "shared/printing/printer_text_chars.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace quorvale {

namespace {

constexpr char32_t euroSign = 0x20AC;
constexpr QByteArrayView modeTable0("\x1c\x2e\x1b\x74\x00", 5);
constexpr QByteArrayView modeTable850("\x1c\x2e\x1b\x74\x02", 5);
constexpr QByteArrayView modeChinese("\x1c\x26", 2);
constexpr QByteArrayView euroText("EUR", 3);

// One table per code page serves both "can it be printed" and "how". Both are read from the
// platform's ICU converters once; every mapped character lies in the BMP.
struct PrinterCodeTables {
    std::array<quint8, 0x10000> codePage850{}; // 0: not in the table
    std::array<quint16, 0x10000> gbk{};        // 0: not in the table
};

std::unique_ptr<PrinterCodeTables> buildCodeTables()
{
    auto tables = std::make_unique<PrinterCodeTables>();

    // The upper half of code page 850 without its box-drawing, shade and block characters and
    // the few letters that share their rows (¢, ¥, ã, Ð, Ê, Í, ...).
    QStringDecoder cp850("IBM850");
    const auto addCp850 = [&](int first, int last) {
        for (int byte = first; byte <= last; ++byte) {
            const char raw = char(byte);
            const QString decoded = cp850.decode(QByteArrayView(&raw, 1));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter)
                tables->codePage850[decoded[0].unicode()] = quint8(byte);
        }
    };
    addCp850(0x80, 0xAF);
    addCp850(0xB5, 0xB8);
    addCp850(0xDD, 0xDE);
    addCp850(0xE0, 0xFD);

    // GBK's two-byte codes from 81 40 to FE 4F, each character at the code the encoder gives
    // it (a few codes decode to a character that the encoder writes elsewhere).
    QStringDecoder gbkDecoder("GBK");
    QStringEncoder gbkEncoder("GBK");
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const int code = (lead << 8) | trail;
            if (trail == 0x7F || code > 0xFE4F)
                continue;
            const char raw[2] = {char(lead), char(trail)};
            const QString decoded = gbkDecoder.decode(QByteArrayView(raw, 2));
            if (decoded.size() != 1 || decoded[0] == QChar::ReplacementCharacter
                || decoded[0].unicode() < 0x80 || decoded[0].isSurrogate())
                continue;
            const QByteArray encoded = gbkEncoder.encode(decoded);
            if (encoded.size() != 2)
                continue;
            const int mapped = (quint8(encoded[0]) << 8) | quint8(encoded[1]);
            if (mapped >= 0x8140 && mapped <= 0xFE4F)
                tables->gbk[decoded[0].unicode()] = quint16(mapped);
        }
    }
    return tables;
}

const PrinterCodeTables &codeTables()
{
    static const std::unique_ptr<PrinterCodeTables> tables = buildCodeTables();
    return *tables;
}

constexpr bool isPrintableAscii(char32_t c)
{
    return c >= 0x20 && c <= 0x7E;
}

// The character after sanitising: a space for TAB, LF and CR, nothing (0) for the other
// control characters and DEL.
constexpr char32_t sanitized(char32_t c)
{
    if (c == 0x09 || c == 0x0A || c == 0x0D)
        return 0x20;
    if (c < 0x20 || c == 0x7F)
        return 0;
    return c;
}

quint8 codePage850Byte(char32_t c)
{
    return c <= 0xFFFF ? codeTables().codePage850[c] : 0;
}

quint16 gbkCode(char32_t c)
{
    return c <= 0xFFFF ? codeTables().gbk[c] : 0;
}

enum class CharClass { ascii, euro, codePage850, gbkMode, other };

CharClass classify(char32_t c)
{
    if (isPrintableAscii(c))
        return CharClass::ascii;
    if (c == euroSign)
        return CharClass::euro;
    if (codePage850Byte(c))
        return CharClass::codePage850;
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || gbkCode(c))
        return CharClass::gbkMode;
    return CharClass::other;
}

// Writes into room reserved up front, so that no byte pays for a bounds or growth check: a
// UTF-16 unit takes at most 7 bytes (a mode command and a two-byte code), plus one mode
// command at the start.
class ByteSink
{
public:
    ByteSink(QByteArray &out, QStringView text) : m_out(out)
    {
        const qsizetype start = out.size();
        out.resize(start + text.size() * 7 + 5);
        m_next = out.data() + start;
    }
    ~ByteSink() { m_out.truncate(m_next - m_out.constData()); }
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void put(char byte) { *m_next++ = byte; }
    void put(QByteArrayView bytes)
    {
        std::memcpy(m_next, bytes.data(), size_t(bytes.size()));
        m_next += bytes.size();
    }

private:
    QByteArray &m_out;
    char *m_next;
};

void putGbkChar(ByteSink &out, char32_t c)
{
    if (isPrintableAscii(c)) {
        out.put(char(c));
    } else if (c == euroSign) {
        out.put(euroText);
    } else if (const quint16 code = gbkCode(c)) {
        out.put(char(code >> 8));
        out.put(char(code & 0xFF));
    } else {
        out.put('?');
    }
}

// Calls `visit` with each character of the text as it prints (sanitised when asked).
template<typename Visit>
void forEachChar(QStringView text, bool sanitize, Visit &&visit)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        char32_t c = nextPrinterChar(text, pos);
        if (sanitize && !(c = sanitized(c)))
            continue;
        visit(c);
    }
}

void appendWestern(QByteArray &bytes, QStringView text, bool sanitize)
{
    ByteSink out(bytes, text);
    forEachChar(text, sanitize, [&](char32_t c) {
        if (isPrintableAscii(c))
            out.put(char(c));
        else if (c == euroSign)
            out.put(euroText);
        else if (const quint8 byte = codePage850Byte(c))
            out.put(char(byte));
        else
            out.put('?');
    });
}

void appendGbk(QByteArray &bytes, QStringView text, bool sanitize)
{
    ByteSink out(bytes, text);
    forEachChar(text, sanitize, [&](char32_t c) { putGbkChar(out, c); });
}

void appendMixed(QByteArray &bytes, QStringView text, bool sanitize)
{
    ByteSink out(bytes, text);
    out.put(modeTable0);
    QByteArrayView lastMode = modeTable0;
    forEachChar(text, sanitize, [&](char32_t c) {
        switch (classify(c)) {
        case CharClass::gbkMode:
            if (lastMode != modeChinese) {
                out.put(modeChinese);
                lastMode = modeChinese;
            }
            putGbkChar(out, c);
            break;
        case CharClass::codePage850:
            // Before the first code page 850 character and after every Chinese run (the FS .
            // of this command is what leaves Chinese mode).
            if (lastMode != modeTable850) {
                out.put(modeTable850);
                lastMode = modeTable850;
            }
            out.put(char(codePage850Byte(c)));
            break;
        case CharClass::euro:
            out.put(euroText);
            break;
        case CharClass::ascii:
            out.put(char(c));
            break;
        case CharClass::other:
            out.put('?');
            break;
        }
    });
}

} // namespace

QString ESCPOSPrinterTextCodec::sanitizePrinterText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar unit : text) {
        // Control characters are single UTF-16 units, so units can be mapped one by one.
        const char32_t c = sanitized(unit.unicode());
        if (c)
            out.append(QChar(char16_t(c)));
    }
    return out;
}

QByteArray ESCPOSPrinterTextCodec::encodePrinterText(QStringView text)
{
    QByteArray out;
    appendPrinterText(out, text);
    return out;
}

void ESCPOSPrinterTextCodec::appendPrinterText(QByteArray &out, QStringView text)
{
    // Most lines are printable ASCII, which prints byte for byte in code table 0.
    const char16_t *units = text.utf16();
    const char16_t *unitsEnd = units + text.size();
    if (std::all_of(units, unitsEnd, [](char16_t c) { return isPrintableAscii(c); })) {
        const qsizetype start = out.size();
        out.resize(start + modeTable0.size() * 2 + text.size());
        char *next = std::copy(modeTable0.begin(), modeTable0.end(), out.data() + start);
        next = std::copy(units, unitsEnd, next);
        std::copy(modeTable0.begin(), modeTable0.end(), next);
        return;
    }
    bool cjk = false;
    bool western = false;
    forEachChar(text, true, [&](char32_t c) {
        if (isPrintableAscii(c))
            return;
        const CharClass kind = classify(c);
        cjk = cjk || kind == CharClass::gbkMode;
        western = western || kind == CharClass::codePage850;
    });
    if (cjk && western) {
        appendMixed(out, text, true);
    } else if (cjk) {
        out.append(modeTable0);
        out.append(modeChinese);
        appendGbk(out, text, true);
    } else if (western) {
        out.append(modeTable850);
        appendWestern(out, text, true);
    } else {
        out.append(modeTable0);
        appendGbk(out, text, true);
    }
    out.append(modeTable0);
}

QByteArray ESCPOSPrinterTextCodec::encodeWesternPrinterText(QStringView text)
{
    QByteArray out;
    appendWestern(out, text, false);
    return out;
}

QByteArray ESCPOSPrinterTextCodec::encodeGbkPrinterText(QStringView text)
{
    QByteArray out;
    appendGbk(out, text, false);
    return out;
}

QByteArray ESCPOSPrinterTextCodec::encodeMixedPrinterText(QStringView text)
{
    QByteArray out;
    appendMixed(out, text, false);
    return out;
}

bool ESCPOSPrinterTextCodec::containsCjk(QStringView text)
{
    bool found = false;
    forEachChar(text, false, [&](char32_t c) { found = found || requiresGbkPrinterMode(c); });
    return found;
}

bool ESCPOSPrinterTextCodec::containsWesternExtended(QStringView text)
{
    bool found = false;
    forEachChar(text, false, [&](char32_t c) { found = found || codePage850Byte(c) != 0; });
    return found;
}

bool ESCPOSPrinterTextCodec::requiresGbkPrinterMode(char32_t character)
{
    return classify(character) == CharClass::gbkMode;
}

bool ESCPOSPrinterTextCodec::canEncodeRuneAsGbk(char32_t character)
{
    return gbkCode(character) != 0;
}

bool ESCPOSPrinterTextCodec::isCodePage850Character(char32_t character)
{
    return codePage850Byte(character) != 0;
}

bool ESCPOSPrinterTextCodec::canEncodePrinterText(QStringView text)
{
    bool encodable = true;
    forEachChar(text, false, [&](char32_t c) {
        encodable = encodable
            && (isPrintableAscii(c) || c == euroSign || codePage850Byte(c) || gbkCode(c));
    });
    return encodable;
}

namespace {

// Unicode's East Asian Width W and F (Unicode 14), unassigned gaps inside a block bridged. The
// whole Hangul Jamo block, CJK radicals to Yi, the Hangul syllables and the compatibility
// ideographs count as wide throughout, as they always have here.
struct CodeRange
{
    char32_t first;
    char32_t last;
};
constexpr CodeRange wideRanges[] = {
    {0x1100, 0x11FF},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0xA4CF},
    {0xA960, 0xA97C},   {0xAC00, 0xD7AF},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6B},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x1B2FB},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FAF6}, {0x20000, 0x3FFFD},
};

} // namespace

bool ESCPOSPrinterTextCodec::isWideCharacter(char32_t character)
{
    const auto *range = std::upper_bound(
        std::begin(wideRanges), std::end(wideRanges), character,
        [](char32_t c, const CodeRange &r) { return c < r.first; });
    return range != std::begin(wideRanges) && character <= std::prev(range)->last;
}

int ESCPOSPrinterTextCodec::wideRuneDisplayWidth(char32_t character)
{
    if (character == euroSign)
        return 3;
    // These blocks count two columns whatever the codec makes of them.
    if (character <= 0x11FF || (character >= 0x2E80 && character <= 0xA4CF)
        || (character >= 0xAC00 && character <= 0xD7AF)
        || (character >= 0xF900 && character <= 0xFAFF))
        return 2;
    // Other wide characters take two columns where the double-byte mode prints them; the rest
    // (emoji, ideographs beyond GBK) print as one "?".
    const bool doubleByte = classify(character) == CharClass::gbkMode && gbkCode(character);
    return doubleByte && isWideCharacter(character) ? 2 : 1;
}

int ESCPOSPrinterTextCodec::displayWidth(QStringView text)
{
    int width = 0;
    forEachChar(text, false, [&](char32_t c) { width += runeDisplayWidth(c); });
    return width;
}

} // namespace quorvale
