// The form resource's JSON reader, which both systems read TFORM1 with, against Qt's own
// (which read it on Linux before): the same values from the same documents, and the same
// documents refused.
#include "json.h"
#include "unicode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

bool Same(const JsonValue& ours, const QJsonValue& qt)
{
    switch (ours.Type()) {
    case JsonValue::Kind::Null:
        return qt.isNull();
    case JsonValue::Kind::Bool:
        return qt.isBool() && qt.toBool() == ours.Bool();
    case JsonValue::Kind::Number:
        return qt.isDouble() && qt.toDouble() == ours.Number();
    case JsonValue::Kind::String:
        return qt.isString() && qt.toString() == QString::fromStdString(ours.String());
    case JsonValue::Kind::Array: {
        const QJsonArray items = qt.toArray();
        if (!qt.isArray() || items.size() != static_cast<qsizetype>(ours.Items().size()))
            return false;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!Same(ours.Items()[static_cast<std::size_t>(i)], items[i]))
                return false;
        return true;
    }
    case JsonValue::Kind::Object: {
        const QJsonObject members = qt.toObject();
        if (!qt.isObject() || members.size() != static_cast<qsizetype>(ours.Members().size()))
            return false;
        for (const auto& [name, value] : ours.Members())
            if (!members.contains(QString::fromStdString(name)) ||
                !Same(value, members.value(QString::fromStdString(name))))
                return false;
        return true;
    }
    }
    return false;
}

// Documents of the resource's kind: objects, lists, whole numbers, texts with escapes,
// Cyrillic and characters beyond the BMP, true, false, null, and spaces between.
class Generator
{
public:
    explicit Generator(quint32 seed) : random_(seed) {}

    std::string Document() { return Object(0); }

private:
    int Below(int n) { return static_cast<int>(random_.bounded(n)); }
    std::string Space() { return std::string(" \t\r\n").substr(0, Below(2) ? Below(5) : 0); }

    std::string Text()
    {
        static const char* const pieces[] = {
            "a",       "Z",   "7",      " ",   "\\\"",         "\\\\",           "\\/",
            "\\n",     "\\t", "\\r",    "\\b", "\\f",          "\\u0041",        "\\u0416",
            "\\u00e9", "Ж",   "ё",      "№",   "\xe2\x82\xac", "\\ud83d\\ude00", "\xf0\x9f\x98\x80",
            "\\u0000", "|",   "*.daxo",
        };
        std::string text = "\"";
        for (int i = Below(6); i > 0; --i)
            text += pieces[Below(static_cast<int>(std::size(pieces)))];
        return text + "\"";
    }

    std::string Value(int depth)
    {
        switch (Below(depth < 4 ? 8 : 6)) {
        case 0:
            return std::to_string(Below(2000) - 1000);
        case 1:
            return Text();
        case 2:
            return Below(2) ? "true" : "false";
        case 3:
            return "null";
        case 4:
            return std::to_string(Below(100)) + "e" + std::to_string(Below(3));
        case 5:
            return "-0";
        case 6:
            return Array(depth + 1);
        default:
            return Object(depth + 1);
        }
    }

    std::string Array(int depth)
    {
        std::string text = "[" + Space();
        for (int i = 0, n = Below(4); i < n; ++i)
            text += (i ? "," : "") + Space() + Value(depth) + Space();
        return text + "]";
    }

    std::string Object(int depth)
    {
        std::string text = "{" + Space();
        for (int i = 0, n = Below(5); i < n; ++i) // names differ: "k0", "k1", ...
            text += (i ? "," : "") + Space() + "\"k" + std::to_string(i) + "\"" + Space() + ":" +
                    Space() + Value(depth) + Space();
        return text + "}";
    }

    QRandomGenerator random_;
};

bool QtReads(const std::string& text, QJsonDocument* document = nullptr)
{
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (document)
        *document = read;
    return error.error == QJsonParseError::NoError;
}

bool WeRead(const std::string& text, JsonValue* value = nullptr)
{
    try {
        JsonValue read = ParseJson(text);
        if (value)
            *value = std::move(read);
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

} // namespace

class TestResource : public QObject
{
    Q_OBJECT

private slots:
    void readsAsQtDoes();
    void refusesWhatQtRefuses();
    void errorsSayWhereAndWhat_data();
    void errorsSayWhereAndWhat();
    void textsThroughTheCodePage();
};

void TestResource::readsAsQtDoes()
{
    Generator generate(1);
    for (int i = 0; i < 5000; ++i) {
        const std::string text = generate.Document();
        QJsonDocument qt;
        JsonValue ours;
        QVERIFY2(QtReads(text, &qt), text.c_str());
        QVERIFY2(WeRead(text, &ours), text.c_str());
        QVERIFY2(Same(ours, qt.object()), text.c_str());
    }
}

void TestResource::refusesWhatQtRefuses()
{
    // Each document with one character taken out, or one of JSON's own put in or over.
    Generator generate(2);
    QRandomGenerator random(3);
    static const char marks[] = "{}[]\",: x";
    int refused = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string text = generate.Document();
        const auto at = static_cast<std::size_t>(random.bounded(static_cast<int>(text.size())));
        const char mark = marks[random.bounded(static_cast<int>(sizeof marks - 1))];
        switch (random.bounded(3)) {
        case 0:
            text.erase(at, 1);
            break;
        case 1:
            text.insert(at, 1, mark);
            break;
        default:
            text[at] = mark;
        }
        // A cut inside a multi-byte character is not JSON's business but UTF-8's; both refuse.
        const bool qt = QtReads(text);
        QVERIFY2(WeRead(text) == qt,
                 (text + (qt ? " is read by Qt" : " is refused by Qt")).c_str());
        refused += !qt;
    }
    QVERIFY(refused > 2500); // the mutations do break most documents
}

void TestResource::errorsSayWhereAndWhat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("a word for a value")
        << QByteArray("{\"a\": Form1}") << "illegal number at offset 6";
    QTest::newRow("a text not closed")
        << QByteArray("{\"a\": \"x") << "unterminated string at offset 8";
    QTest::newRow("no colon") << QByteArray("{\"a\" 1}") << "missing name separator at offset 5";
    QTest::newRow("more after the end")
        << QByteArray("{} {}") << "garbage at the end of the document at offset 3";
    QTest::newRow("nothing") << QByteArray("") << "illegal number at offset 0";
    QTest::newRow("too deep") << QByteArray(200, '[') << "too deeply nested document at offset 65";
}

void TestResource::errorsSayWhereAndWhat()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        ParseJson(text.toStdString());
        QFAIL("accepted");
    } catch (const JsonError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestResource::textsThroughTheCodePage()
{
    // All 256 bytes there and back, 0x98 as U+0098; what the code page lacks becomes "?".
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::u16string wide = AnsiToUtf16(all);
    QCOMPARE(wide.size(), std::size_t{256});
    QCOMPARE(static_cast<int>(wide[0x98]), 0x98);
    QCOMPARE(static_cast<int>(wide[0xC0]), 0x0410);
    QCOMPARE(Utf16ToAnsi(wide), all);
    QCOMPARE(Utf16ToAnsi(u"a\u4E2D\U0001F600b"), AnsiString("a???b"));
    // UTF-8 both ways, a malformed byte as U+FFFD.
    const std::string utf8 = "Z:\\заказ\xF0\x9F\x98\x80.daxo";
    QCOMPARE(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
    QCOMPARE(Utf8ToUtf16("a\xFF"), std::u16string(u"a\uFFFD"));
}

QTEST_APPLESS_MAIN(TestResource)
#include "test_resource.moc"
