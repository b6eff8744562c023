// The code page, the reading rules, the error texts and the application title.
#include "codepage.h"
#include "exceptions.h"
#include "messages.h"
#include "readingrules.h"
#include "textfile.h"

#include <QTest>

#include <cerrno>
#include <iconv.h>
#include <random>
#include <string>

namespace {

std::string Bytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray QBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::u16string U16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString FromU16(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string Decode(const std::string& text)
{
    std::u16string out(text.size(), u'\xFFFF');
    out.resize(DecodeEditorText(text, out.data()));
    return out;
}

// The system's own converter, independent of ours: the character of one byte, or -1.
int SystemCp1251(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || outLeft != 2)
        return -1;
    return out[0] | (out[1] << 8);
}

} // namespace

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips();
    void tableMatchesSystemConverter();
    void knownCharacters_data();
    void knownCharacters();
    void charactersOutsideThePage();
    void editorText_data();
    void editorText();
    void encodeReplaces_data();
    void encodeReplaces();
    void encodeManyBreaks();
    void longTextsAgainstTheTable();

    void readingRules_data();
    void readingRules();
    void readingRulesAcrossBlockEdges();
    void readingRulesScanInPieces();

    void errorBoxText_data();
    void errorBoxText();
    void applicationTitle_data();
    void applicationTitle();
    void exceptionMessages();
    void sysErrorMessage();
};

void TestText::everyByteRoundTrips()
{
    QSet<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = Cp1251::ToUnicode(static_cast<unsigned char>(b));
        QVERIFY2(!seen.contains(ch), qPrintable(QString::number(b, 16)));
        seen.insert(ch);
        QCOMPARE(Cp1251::FromUnicode(ch), b);
    }
}

void TestText::tableMatchesSystemConverter()
{
    if (SystemCp1251('A') != 'A')
        QSKIP("the C library has no CP1251 converter");
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) // the system leaves it undefined; we keep U+0098
            continue;
        QCOMPARE(int(Cp1251::ToUnicode(static_cast<unsigned char>(b))),
                 SystemCp1251(static_cast<unsigned char>(b)));
    }
}

void TestText::knownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("NUL") << 0x00 << 0x0000;
    QTest::newRow("DEL") << 0x7F << 0x007F;
    QTest::newRow("Ђ") << 0x80 << 0x0402;
    QTest::newRow("€") << 0x88 << 0x20AC;
    QTest::newRow("undefined 0x98") << 0x98 << 0x0098;
    QTest::newRow("nbsp") << 0xA0 << 0x00A0;
    QTest::newRow("Ґ") << 0xA5 << 0x0490;
    QTest::newRow("Ё") << 0xA8 << 0x0401;
    QTest::newRow("«") << 0xAB << 0x00AB;
    QTest::newRow("№") << 0xB9 << 0x2116;
    QTest::newRow("»") << 0xBB << 0x00BB;
    QTest::newRow("ї") << 0xBF << 0x0457;
    QTest::newRow("А") << 0xC0 << 0x0410;
    QTest::newRow("Я") << 0xDF << 0x042F;
    QTest::newRow("а") << 0xE0 << 0x0430;
    QTest::newRow("я") << 0xFF << 0x044F;
}

void TestText::knownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(Cp1251::ToUnicode(static_cast<unsigned char>(byte))), unicode);
    QCOMPARE(Cp1251::FromUnicode(static_cast<char16_t>(unicode)), byte);
}

void TestText::charactersOutsideThePage()
{
    for (const char16_t ch : {u'\x0080', u'\x00C0', u'\x00E9', u'\x0400', u'\x045D', u'\x2029',
                              u'\xD83D', u'\xFFFD', u'\xFFFF'})
        QCOMPARE(Cp1251::FromUnicode(ch), -1);
}

void TestText::editorText_data()
{
    // Editor text and the document text it stands for: both directions hold.
    QTest::addColumn<QByteArray>("editor");
    QTest::addColumn<QString>("document");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("Hello, world") << QStringLiteral("Hello, world");
    QTest::newRow("break") << QByteArray("a\r\nb") << QStringLiteral("a\u2029b");
    QTest::newRow("only breaks") << QByteArray("\r\n\r\n") << QStringLiteral("\u2029\u2029");
    QTest::newRow("break at end") << QByteArray("a\r\n") << QStringLiteral("a\u2029");
    QTest::newRow("cyrillic") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xB9\xA8")
                              << QStringLiteral("Привет №Ё");
    QTest::newRow("quotes and 0x98") << QByteArray("\xAB\x98\xBB") << QStringLiteral("«\u0098»");
}

void TestText::editorText()
{
    QFETCH(QByteArray, editor);
    QFETCH(QString, document);
    QCOMPARE(FromU16(Decode(Bytes(editor))), document);
    QCOMPARE(QBytes(EncodeEditorText(U16(document))), editor);
}

void TestText::encodeReplaces_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("editor");
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray("?");
    QTest::newRow("latin é") << QStringLiteral("caf\u00E9") << QByteArray("caf?");
    QTest::newRow("CJK") << QStringLiteral("a\u4E2Db") << QByteArray("a?b");
    QTest::newRow("emoji, two units") << QStringLiteral("\U0001F600") << QByteArray("??");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QByteArray("a?b");
    // Lone CR and LF can only come from editor text that broke the rules; they keep
    // their bytes.
    QTest::newRow("lone CR LF") << QStringLiteral("\r\n") << QByteArray("\r\n");
}

void TestText::encodeReplaces()
{
    QFETCH(QString, document);
    QFETCH(QByteArray, editor);
    QCOMPARE(QBytes(EncodeEditorText(U16(document))), editor);
}

void TestText::encodeManyBreaks()
{
    // More breaks than the first guess at the size leaves room for.
    const QString document = QString(QChar(0x2029)).repeated(1000) + QString("я").repeated(40);
    QCOMPARE(QBytes(EncodeEditorText(U16(document))),
             QByteArray("\r\n").repeated(1000) + QByteArray(40, '\xFF'));
    QCOMPARE(FromU16(Decode(EncodeEditorText(U16(document)))), document);

    std::string lone = "\r\r\n\n";
    QCOMPARE(FromU16(Decode(lone)), QStringLiteral("\r\u2029\n"));
}

void TestText::longTextsAgainstTheTable()
{
    // Runs of ASCII and А-я go sixteen at a time: every mix of them with the rest of
    // the page, breaks and characters outside it, at every offset, must come out as
    // the table says one by one.
    std::mt19937 random(866);
    const char bytes[] = {'a',    ' ',    '\r',   '\n',   '\x01', '\x7F', '\x80',
                          '\x98', '\xA8', '\xBF', '\xC0', '\xDF', '\xE0', '\xFF'};
    const char16_t units[] = {0x0000, 0x0001, 0x003F, 0x007F, 0x0080, 0x00AB, 0x040F, 0x0410,
                              0x042F, 0x0430, 0x044F, 0x0450, 0x2029, 0x2116, 0x8410, 0xFFFF};
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 100, 'x');
        for (char& ch : text)
            ch = random() % 3 == 0 ? bytes[random() % sizeof bytes] : char(0xC0 + random() % 64);
        std::u16string expected;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                expected += u'\x2029';
                ++i;
            } else {
                expected += Cp1251::ToUnicode(static_cast<unsigned char>(text[i]));
            }
        }
        QCOMPARE(FromU16(Decode(text)), FromU16(expected));
        QCOMPARE(QBytes(EncodeEditorText(expected)), QBytes(text));

        std::u16string document(random() % 100, u'я');
        for (char16_t& ch : document)
            if (random() % 3 == 0)
                ch = units[random() % std::size(units)];
        std::string encoded;
        for (const char16_t ch : document) {
            const int byte = ch == 0 ? -1 : Cp1251::FromUnicode(ch);
            encoded +=
                ch == 0x2029 ? std::string("\r\n") : std::string(1, byte < 0 ? '?' : char(byte));
        }
        QCOMPARE(QBytes(EncodeEditorText(document)), QBytes(encoded));
    }
}

void TestText::readingRules_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("no breaks") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray("a\r\nb");
    QTest::newRow("CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR LF stays") << QByteArray("a\r\n") << QByteArray("a\r\n");
    QTest::newRow("CR at end") << QByteArray("a\r") << QByteArray("a\r\n");
    QTest::newRow("LF at start") << QByteArray("\nb") << QByteArray("\r\nb");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n\r\n");
    QTest::newRow("CR LF LF") << QByteArray("\r\n\n") << QByteArray("\r\n\r\n");
    QTest::newRow("LF LF") << QByteArray("\n\n") << QByteArray("\r\n\r\n");
    QTest::newRow("zero at start") << QByteArray("\0abc", 4) << QByteArray();
    QTest::newRow("zero in middle") << QByteArray("ab\0c\nd", 6) << QByteArray("ab");
    QTest::newRow("zero after CR") << QByteArray("ab\r\0\n", 5) << QByteArray("ab\r\n");
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    QByteArray allExpected = all;
    allExpected.replace("\n\x0B\x0C\r", "\r\n\x0B\x0C\r\n");
    QTest::newRow("all non-zero bytes") << all << allExpected;
}

void TestText::readingRules()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(QBytes(ApplyReadingRules(Bytes(input))), expected);
    QVERIFY(FollowsReadingRules(Bytes(expected)));
    QCOMPARE(FollowsReadingRules(Bytes(input)), input == expected);
    ReadingRulesScan scan;
    scan.Add(Bytes(input));
    QCOMPARE(scan.TextSize(), std::size_t(expected.size()));
}

void TestText::readingRulesAcrossBlockEdges()
{
    // The scan looks at 64 bytes at once and copies in longer runs: breaks and pairs
    // that straddle the edges of its blocks, at every offset and over several blocks,
    // must come out as one byte at a time would.
    std::mt19937 random(1251);
    const char alphabet[] = {'a', '\r', '\n', '\xC0'};
    for (int round = 0; round < 3000; ++round) {
        std::string input(random() % 300, 'x');
        for (char& ch : input)
            if (random() % 4 == 0)
                ch = alphabet[random() % 4];
        const std::string expected = ReadingRulesByteByByte(input);
        QCOMPARE(QBytes(ApplyReadingRules(input)), QBytes(expected));
        QCOMPARE(FollowsReadingRules(input), input == expected);
    }
}

void TestText::readingRulesScanInPieces()
{
    // A file comes in pieces of any length: the scan of the pieces, one after another,
    // must tell what the rules tell of the whole, breaks and zero bytes straddling the
    // pieces and the 64-byte blocks alike.
    std::mt19937 random(866);
    const char alphabet[] = {'a', '\r', '\n', '\xC0', '\0'};
    for (int round = 0; round < 3000; ++round) {
        std::string input(random() % 400, 'x');
        for (char& ch : input)
            if (random() % 4 == 0)
                ch = alphabet[random() % (round % 3 == 0 ? 5 : 4)];
        const std::string expected = ReadingRulesByteByByte(input);
        ReadingRulesScan scan;
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t length = std::min<std::size_t>(random() % 150, input.size() - at);
            scan.Add(std::string_view(input).substr(at, length));
            at += length;
        }
        QCOMPARE(scan.TextSize(), expected.size());
        QCOMPARE(scan.Follows(), input == expected);
    }
}

void TestText::errorBoxText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty gets nothing") << QByteArray() << QByteArray();
    QTest::newRow("period") << QByteArray("x.") << QByteArray("x.");
    QTest::newRow("space") << QByteArray("x ") << QByteArray("x ");
    QTest::newRow("LF") << QByteArray("x\n") << QByteArray("x\n");
    QTest::newRow("hyphen 0x2D") << QByteArray("x-") << QByteArray("x-");
    QTest::newRow("slash 0x2F") << QByteArray("x/") << QByteArray("x/.");
    QTest::newRow("letter") << QByteArray("x") << QByteArray("x.");
    QTest::newRow("quote 0x22") << QByteArray("\"x\"") << QByteArray("\"x\"");
    QTest::newRow("closing paren 0x29") << QByteArray("(x)") << QByteArray("(x)");
    QTest::newRow("high byte") << QByteArray("x\xC0") << QByteArray("x\xC0.");
    QTest::newRow("UTF-8 letter") << QByteArray("файл") << QByteArray("файл.");
    QTest::newRow("question mark") << QByteArray("x?") << QByteArray("x?.");
}

void TestText::errorBoxText()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(QBytes(ErrorBoxText(Bytes(message))), expected);
}

void TestText::applicationTitle_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("EDITOR.EXE") << QByteArray("EDITOR.EXE") << QByteArray("Editor");
    QTest::newRow("no period") << QByteArray("Ovrestal") << QByteArray("Ovrestal");
    QTest::newRow("first period") << QByteArray("a.b.c") << QByteArray("a");
    QTest::newRow("leading period") << QByteArray(".hidden") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("lower first stays") << QByteArray("oVRESTAL") << QByteArray("ovrestal");
    QTest::newRow("cyrillic") << QByteArray("ОВРЕСТАЛ") << QByteArray("Оврестал");
    QTest::newRow("cyrillic Ё Ђ Ґ Я") << QByteArray("ЯЁЂҐЯ.EXE") << QByteArray("Яёђґя");
    QTest::newRow("folder with period")
        << QByteArray("/opt/x.y/OVRESTAL") << QByteArray("Ovrestal");
    QTest::newRow("other letters kept") << QByteArray("ÉCOLE") << QByteArray("École");
    QTest::newRow("digits") << QByteArray("ED1TOR-2") << QByteArray("Ed1tor-2");
}

void TestText::applicationTitle()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, title);
    QCOMPARE(QBytes(ApplicationTitle(Bytes(program))), title);
}

void TestText::exceptionMessages()
{
    QCOMPARE(QByteArray(EFOpenError("/a b/c.txt", "Reason").what()),
             QByteArray("Cannot open file \"/a b/c.txt\". Reason"));
    QCOMPARE(QByteArray(EFCreateError("x", "Permission denied").what()),
             QByteArray("Cannot create file \"x\". Permission denied"));
    QCOMPARE(QByteArray(EWriteError().what()), QByteArray("Stream write error"));
    QCOMPARE(QByteArray(EOutOfResources::MemoCapacity().what()),
             QByteArray("Text exceeds memo capacity"));
}

void TestText::sysErrorMessage()
{
    QCOMPARE(QBytes(SysErrorMessage(EACCES)), QByteArray("Permission denied"));
    QCOMPARE(QBytes(SysErrorMessage(ENOENT)), QByteArray("No such file or directory"));
    QCOMPARE(QBytes(SysErrorMessage(123456)), QByteArray("Unknown error 123456"));
    for (int e = 0; e < 140; ++e) {
        const std::string text = SysErrorMessage(e);
        QVERIFY(!text.empty());
        QVERIFY2(std::string(" \r\n.").find(text.back()) == std::string::npos, text.c_str());
    }
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
