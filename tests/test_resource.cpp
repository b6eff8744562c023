// What is portable of the class library: the form resource as the JSON library reads it
// (a broken one is refused with what is wrong and where), its texts through the code
// page, the entries of a dialog's filter, and the error box's text and the application's
// title.
#include "dialogs.h"
#include "exceptions.h"
#include "formclass.h"
#include "forms.h"
#include "messages.h"
#include "support/parsereason.h"

#include <QTest>

namespace {

// Runs tables of input through the portable parts of the class library and compares the bytes and
// messages that come out. Form resources go through Refusal, which loads them against BareForm, a
// class named TForm1 with its other two members empty, and turns an EResourceError into its
// message, so that a load and a refusal both compare as plain text. The library works on
// std::string and the tables hold QByteArray; Bytes and QBytes carry one into the other by length
// with no change of encoding, which lets a row hold raw code page bytes.
const TFormClass BareForm{"TForm1", {}, {}};

// The message a resource is refused with, or "" when it is read.
QString Refusal(const QByteArray& resource, TForm& form)
{
    // Another exception type than EResourceError leaves the function and fails the test, so it
    // cannot pass for a refusal.
    try {
        form.Load(BareForm, resource.toStdString(), "TEST");
        return {};
    } catch (const EResourceError& error) {
        return QString::fromStdString(error.Message);
    }
}

std::string Bytes(const QByteArray& bytes)
{
    // The length is passed on, so a zero byte inside does not end the text, and an empty array
    // gives an empty string.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray QBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Qt Test pairs slots by name: X_data fills the table, then X runs once for each row and reads it
// with QFETCH. The two names must change together.
class TestResource : public QObject
{
    Q_OBJECT

private slots:
    void notJson_data();
    void notJson();
    void textsThroughTheCodePage();
    void filterEntries_data();
    void filterEntries();

    void errorBoxText_data();
    void errorBoxText();
    void applicationTitle_data();
    void applicationTitle();
};

void TestResource::notJson_data()
{
    QTest::addColumn<QByteArray>("resource");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("quoted"); // what the message shows of the text, or ""
    // Lines and columns count from 1. In the first row Form1 starts at column 10, behind a space,
    // the six characters of "name" with its quotes, a colon and a space.
    const QString start = "Resource TEST: parse error at ";
    QTest::newRow("a word for a value") << QByteArray("{\"class\": \"TForm1\",\n \"name\": Form1}")
                                        << start + "line 2, column 10: …" << QString();
    QTest::newRow("a text not closed")
        << QByteArray("{\"class\": \"TForm1\",\n\n \"name\": \"Form1}")
        << start + "line 3, column 17: …" << QString();
    // The escape ends before the "o", which is no hex digit, so the name is F, the byte 0xFF, then
    // orm1. That byte is at column 31, and the message shows it as U+FFFD.
    QTest::newRow("not UTF-8") << QByteArray("{\"class\": \"TForm1\", \"name\": \"F\xFForm1\"}")
                               << start + "line 1, column 31: …" << QString("'\"F\uFFFD'");
    QTest::newRow("more after the end")
        << QByteArray("{\"class\": \"TForm1\", \"name\": \"Form1\"} {}")
        << start + "line 1, column 38: …" << QString();
    QTest::newRow("empty") << QByteArray() << start + "line 1, column 1: …" << QString();
    // This one is valid JSON, so the refusal has no position to give.
    QTest::newRow("a list, not an object")
        << QByteArray("[]") << "Resource TEST: not an object" << QString();
}

void TestResource::notJson()
{
    QFETCH(QByteArray, resource);
    QFETCH(QString, message);
    QFETCH(QString, quoted);
    TForm form(nullptr);
    const QString refusal = Refusal(resource, form);
    // The expected texts have "…" where the parser's own reason stood, so the rows do not depend
    // on its wording. The quoted part is looked for in the whole refusal; an empty one is found in
    // any text.
    QCOMPARE(WithoutParseReason(refusal), message);
    QVERIFY2(refusal.contains(quoted), qPrintable(refusal));
}

void TestResource::textsThroughTheCodePage()
{
    // UTF-8 in the resource, Windows-1251 in the program: Cyrillic, €, № and 0x98 as they
    // are, a character the code page lacks as "?", each half of a pair too.
    TForm form(nullptr);
    // The load has to come first, as it fills the Caption and the name compared below.
    QCOMPARE(Refusal("{\"class\": \"TForm1\", \"name\": \"Form1\", \"properties\": "
                     "{\"Caption\": \"Ё€№\\u0098 a\u4E2D\U0001F600b\"}}",
                     form),
             QString());
    // Three question marks for two characters: one for U+4E2D and two for U+1F600, a surrogate
    // pair in UTF-16.
    QCOMPARE(QBytes(form.Caption), QByteArray("\xA8\x88\xB9\x98 a???b"));
    QCOMPARE(QString::fromStdString(form.Name()), QString("Form1"));
}

void TestResource::filterEntries_data()
{
    // Each entry as "description=pattern,pattern", entries split by " / ".
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QByteArray>("entries");
    QTest::newRow("one") << QByteArray("файлы DAXO|*.daxo") << QByteArray("файлы DAXO=*.daxo");
    QTest::newRow("two, several patterns")
        << QByteArray("a|*.a|b and c|*.b;*.c") << QByteArray("a=*.a / b and c=*.b,*.c");
    QTest::newRow("empty patterns left out")
        << QByteArray("a|;*.a;;*.b;") << QByteArray("a=*.a,*.b");
    // An entry may have an empty pattern list as long as its "|" is there; in the next row "b" has
    // none and goes.
    QTest::newRow("an entry with no pattern") << QByteArray("a|") << QByteArray("a=");
    QTest::newRow("a description without its pattern left out")
        << QByteArray("a|*.a|b") << QByteArray("a=*.a");
    QTest::newRow("none") << QByteArray("") << QByteArray("");
}

void TestResource::filterEntries()
{
    QFETCH(QByteArray, filter);
    QByteArrayList entries;
    for (const FilterEntry& entry : FilterEntries(Bytes(filter))) {
        QByteArrayList patterns;
        for (const AnsiString& pattern : entry.patterns)
            patterns += QBytes(pattern);
        entries += QBytes(entry.description) + "=" + patterns.join(',');
    }
    // No entries join to "", while an entry with nothing in it would read "=", so the last row
    // tells the two apart.
    QTEST(entries.join(" / "), "entries");
}

void TestResource::errorBoxText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    // The last byte decides: in these rows a text ending in 0x2E (the period) or lower stays as it
    // is, and one ending in 0x2F or higher gets a period. So "x-" stays, and "x?" becomes "x?.".
    QTest::newRow("empty gets nothing") << QByteArray() << QByteArray();
    QTest::newRow("period") << QByteArray("x.") << QByteArray("x.");
    QTest::newRow("space") << QByteArray("x ") << QByteArray("x ");
    QTest::newRow("LF") << QByteArray("x\n") << QByteArray("x\n");
    QTest::newRow("hyphen 0x2D") << QByteArray("x-") << QByteArray("x-");
    QTest::newRow("slash 0x2F") << QByteArray("x/") << QByteArray("x/.");
    QTest::newRow("letter") << QByteArray("x") << QByteArray("x.");
    QTest::newRow("quote 0x22") << QByteArray("\"x\"") << QByteArray("\"x\"");
    QTest::newRow("closing paren 0x29") << QByteArray("(x)") << QByteArray("(x)");
    // The last byte has to be compared as unsigned: 0xC0 as a signed char is -64, which would
    // count as lower than the period.
    QTest::newRow("high byte") << QByteArray("x\xC0") << QByteArray("x\xC0.");
    QTest::newRow("UTF-8 letter") << QByteArray("файл") << QByteArray("файл.");
    QTest::newRow("question mark") << QByteArray("x?") << QByteArray("x?.");
}

void TestResource::errorBoxText()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(QBytes(ErrorBoxText(Bytes(message))), expected);
}

void TestResource::applicationTitle_data()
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
    // Ё and Ґ are not at the same distance from their small letters as Я: it is 0x50 and 1 against
    // 0x20. One fixed step for all letters would fail here.
    QTest::newRow("cyrillic Ё Ђ Ґ Я") << QByteArray("ЯЁЂҐЯ.EXE") << QByteArray("Яёђґя");
    // The folder has to go before the period is looked for; the other way round this path would be
    // cut to "/opt/x".
    QTest::newRow("folder with period")
        << QByteArray("/opt/x.y/OVRESTAL") << QByteArray("Ovrestal");
    QTest::newRow("other letters kept") << QByteArray("ÉCOLE") << QByteArray("École");
    QTest::newRow("digits") << QByteArray("ED1TOR-2") << QByteArray("Ed1tor-2");
}

void TestResource::applicationTitle()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, title);
    QCOMPARE(QBytes(ApplicationTitle(Bytes(program))), title);
}

QTEST_MAIN(TestResource)
#include "test_resource.moc"
