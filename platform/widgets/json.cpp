/*
 * Turns JSON text into a tree of JsonValue in one pass, by recursive descent. Value looks at one
 * character and picks the method for that kind; arrays and objects call Value again one level
 * deeper. All of them share the position at_, and each leaves it just past what it consumed, so
 * the caller carries on from there. The first error throws JsonError with the current offset, and
 * no partial tree is returned.
 */
#include "json.h"

#include "unicode.h"

#include <charconv>
#include <cstdint>

namespace {

// Value, ArrayValue and ObjectValue call one another, so this bounds the stack that hostile or
// broken nesting can use. The outermost value has depth 0: depth 64 still passes, 65 fails.
constexpr int MaxDepth = 64; // the resource nests three deep; deeper input is refused

class Parser
{
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue Document()
    {
        SkipSpace();
        JsonValue value = Value(0);
        SkipSpace();
        // One value makes a document, so "1 2" fails here at offset 2 instead of yielding 1.
        if (at_ != text_.size())
            Fail("garbage at the end of the document");
        return value;
    }

private:
    [[noreturn]] void Fail(const char* what) const { throw JsonError(what, at_); }

    bool AtEnd() const { return at_ >= text_.size(); }
    // The '\0' at the end matches no JSON token, so callers can compare without a bounds check. A
    // real NUL byte looks the same, which is why StringValue asks AtEnd separately.
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++at_;
    }

    JsonValue Value(int depth)
    {
        if (depth > MaxDepth)
            Fail("too deeply nested document");
        switch (Peek()) {
        case '{':
            return ObjectValue(depth);
        case '[':
            return ArrayValue(depth);
        case '"':
            return JsonValue(StringValue());
        case 't':
            return Literal("true", JsonValue(true));
        case 'f':
            return Literal("false", JsonValue(false));
        case 'n':
            return Literal("null", JsonValue());
        // Anything that starts no other kind lands here too, including empty input and a stray
        // ']', and fails as an illegal number.
        default:
            return NumberValue();
        }
    }

    JsonValue Literal(std::string_view word, JsonValue value)
    {
        if (text_.substr(at_, word.size()) != word)
            Fail("illegal value");
        at_ += word.size();
        return value;
    }

    // Walks the JSON grammar first and converts afterwards, because from_chars alone accepts forms
    // JSON forbids, such as "1." or "inf".
    JsonValue NumberValue()
    {
        const std::size_t start = at_;
        if (Peek() == '-')
            ++at_;
        // A leading zero stands alone: in "012" the number ends after the 0, and the caller then
        // fails on the "1".
        if (Peek() == '0')
            ++at_;
        else if (!Digits())
            Fail("illegal number");
        if (Peek() == '.') {
            ++at_;
            if (!Digits())
                Fail("illegal number");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-')
                ++at_;
            if (!Digits())
                Fail("illegal number");
        }
        double number = 0;
        const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, number);
        // Reached with a well-formed number that a double cannot represent, such as 1e999. The
        // position goes back to the start so the error points at the whole number.
        if (error != std::errc() || end != text_.data() + at_) {
            at_ = start;
            Fail("illegal number");
        }
        return JsonValue(number);
    }

    // Consumes a run of digits, possibly empty, and tells whether there was at least one.
    bool Digits()
    {
        const std::size_t start = at_;
        while (Peek() >= '0' && Peek() <= '9')
            ++at_;
        return at_ > start;
    }

    // Reads exactly four hex digits, most significant first: "0410" gives 0x410. Input that ends
    // early fails as well, since Peek then gives '\0'.
    unsigned Hex4()
    {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            const char c = Peek();
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("illegal escape sequence");
        }
        return code;
    }

    // One UTF-8 sequence, checked: no overlong form, no surrogate, nothing past U+10FFFF.
    void Utf8Sequence(std::string& out)
    {
        const auto lead = static_cast<unsigned char>(Peek());
        const int length = lead >= 0xF0 && lead <= 0xF4   ? 4
                           : lead >= 0xE0                 ? 3
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                                                          : 0;
        if (length == 0 || lead > 0xF4)
            Fail("illegal UTF8 string");
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. D0 90 gives 0x10, then (0x10 << 6) | 0x10 = 0x410.
        std::uint32_t code = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(
                at_ + static_cast<std::size_t>(i) < text_.size() ? text_[at_ + i] : 0);
            if ((next & 0xC0) != 0x80)
                Fail("illegal UTF8 string");
            code = (code << 6) | (next & 0x3F);
        }
        // Two-byte overlong forms need no test here, as leads C0 and C1 were already refused.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            Fail("illegal UTF8 string");
        out.append(text_.substr(at_, static_cast<std::size_t>(length)));
        at_ += static_cast<std::size_t>(length);
    }

    std::string StringValue()
    {
        ++at_; // the opening quote
        std::string out;
        for (;;) {
            if (AtEnd())
                Fail("unterminated string");
            const char c = Peek();
            if (c == '"') {
                ++at_;
                return out;
            }
            // Control characters must be escaped inside a string, so a raw line break or tab is
            // refused.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("illegal value");
            if (static_cast<unsigned char>(c) >= 0x80) {
                Utf8Sequence(out);
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += c;
                continue;
            }
            const char escape = Peek();
            ++at_;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += escape;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // A pair of escapes is one character; a half of one alone is taken as Qt
                // takes it, and becomes "?" in the code page as it did there.
                std::uint32_t code = Hex4();
                // Only a high half looks ahead for a partner. D83D followed by DE00 gives 0x10000
                // + (0x3D << 10) + 0x200 = 0x1F600. If the second escape is no low half, the
                // position returns to its backslash and the loop reads it as a character of its
                // own.
                if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                    const std::size_t second = at_;
                    at_ += 2;
                    const std::uint32_t low = Hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        at_ = second;
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                // Any other ASCII character stands for itself, as Qt's reader, which read
                // the resource before, takes it.
                --at_;
                if (AtEnd())
                    Fail("unterminated string");
                if (static_cast<unsigned char>(Peek()) >= 0x80)
                    Fail("illegal escape sequence");
                out += Peek();
                ++at_;
            }
        }
    }

    JsonValue ArrayValue(int depth)
    {
        ++at_;
        JsonValue::Array items;
        SkipSpace();
        if (Peek() == ']') {
            ++at_;
            return JsonValue(std::move(items));
        }
        for (;;) {
            // After a comma a value must follow, so "[1,]" is refused; only the test before the
            // loop admits an empty array.
            SkipSpace();
            items.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ']') {
                ++at_;
                return JsonValue(std::move(items));
            }
            if (Peek() != ',')
                Fail("unterminated array");
            ++at_;
        }
    }

    JsonValue ObjectValue(int depth)
    {
        ++at_;
        JsonValue::Object members;
        SkipSpace();
        if (Peek() == '}') {
            ++at_;
            return JsonValue(std::move(members));
        }
        for (;;) {
            SkipSpace();
            if (Peek() != '"')
                Fail("unterminated object");
            std::string name = StringValue();
            SkipSpace();
            if (Peek() != ':')
                Fail("missing name separator");
            ++at_;
            SkipSpace();
            // When a name occurs twice, the last value replaces the earlier one.
            members.insert_or_assign(std::move(name), Value(depth + 1));
            SkipSpace();
            if (Peek() == '}') {
                ++at_;
                return JsonValue(std::move(members));
            }
            if (Peek() != ',')
                Fail("unterminated object");
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](std::string_view name) const
{
    // Static, so the returned reference outlives the call. A value that is no object has no
    // members and lands here too, so lookups can be chained through missing names.
    static const JsonValue null;
    const auto found = object_.find(name);
    return found == object_.end() ? null : found->second;
}

JsonValue ParseJson(std::string_view text)
{
    return Parser(text).Document();
}
