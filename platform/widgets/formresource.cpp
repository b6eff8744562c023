/*
 * Builds a form from JSON text. Read applies the form's own properties, creates the components in
 * their listed order, resolves the references between them, checks them against the published
 * fields, and calls Loaded at the end. A component's ReadProperty calls back into the reader for
 * its conversions, and a value they refuse ends in Fail. The steps share where_, the place an
 * error message names, and fixups_, the references that wait until the components exist.
 */
#include "formresource.h"

#include "buttons.h"
#include "codepage.h"
#include "dialogs.h"
#include "exceptions.h"
#include "forms.h"
#include "memo.h"
#include "stdctrls.h"

#include <algorithm>
#include <climits>

namespace {

// Gives the constructors one function type, so that the table below can hold them as pointers.
template <class Component> TComponent* Make(TComponent* owner)
{
    return new Component(owner); // owned by `owner` from here on
}

struct ComponentClass
{
    std::string_view Name;
    TComponent* (*Create)(TComponent* owner);
};

// A class can be used in a resource only if it has a row here.
constexpr ComponentClass componentClasses[] = {
    {"TLabel", Make<TLabel>},           {"TButton", Make<TButton>},
    {"TBitBtn", Make<TBitBtn>},         {"TMemo", Make<TMemo>},
    {"TOpenDialog", Make<TOpenDialog>}, {"TSaveDialog", Make<TSaveDialog>},
};

std::string Quoted(const std::string& text)
{
    return '"' + text + '"';
}

// The member of that name, or null where the value has none or is no object.
const JsonValue& Member(const JsonValue& object, const std::string& name)
{
    // Static because it is returned by reference. A missing "class" comes out as this null, which
    // StringOf turns into an empty text.
    static const JsonValue null;
    if (!object.is_object())
        return null;
    const auto found = object.find(name);
    return found == object.end() ? null : *found;
}

// A text, or an empty one for a value of another kind.
const std::string& StringOf(const JsonValue& value)
{
    static const std::string empty;
    return value.is_string() ? value.get_ref<const std::string&>() : empty;
}

// What the library says is wrong and where, without the name of its exception:
// "parse error at line 3, column 12: syntax error while parsing value - ...". What it
// quotes of a text that is not UTF-8 shows as U+FFFD.
std::string ParseMessage(const JsonValue::parse_error& error)
{
    std::string what = Utf16ToUtf8(Utf8ToUtf16(error.what()));
    // "[json.exception.parse_error.101] parse error at ..." loses its bracket and the space after
    // it; a text of another shape stays whole.
    const std::size_t end = what.find("] ");
    return what.starts_with("[json.") && end != std::string::npos ? what.substr(end + 2) : what;
}

} // namespace

// The form and its class are held by reference and must outlive the reader.
TReader::TReader(std::string resourceName, TForm& form, const TFormClass& formClass)
    : resourceName_(std::move(resourceName)), form_(form), formClass_(formClass)
{}

void TReader::Fail(const std::string& what) const
{
    // Gives "Resource TFORM1, Button1: a whole number expected", or "Resource TFORM1: not an
    // object" while where_ is empty.
    throw EResourceError("Resource " + resourceName_ + (where_.empty() ? "" : ", " + where_) +
                         ": " + what);
}

void TReader::Read(std::string_view json)
{
    JsonValue root;
    try {
        root = JsonValue::parse(json.begin(), json.end());
    } catch (const JsonValue::parse_error& error) {
        Fail(ParseMessage(error));
    }
    if (!root.is_object())
        Fail("not an object");

    where_ = "form";
    const std::string& className = StringOf(Member(root, "class"));
    if (className != formClass_.ClassName)
        Fail("the form's class must be " + std::string(formClass_.ClassName) + ", not " +
             Quoted(className));
    for (const auto& item : root.items())
        if (item.key() != "class" && item.key() != "name" && item.key() != "properties" &&
            item.key() != "components")
            Fail("unknown key " + Quoted(item.key()));
    // The name is required: a missing one arrives as null, which SystemText refuses.
    form_.SetName(SystemText(Member(root, "name")));
    where_ = form_.Name();
    // No component exists yet, so a form property that names one has to go through Reference.
    ReadProperties(form_, Member(root, "properties"));

    if (const JsonValue& components = Member(root, "components"); components.is_array())
        for (const JsonValue& component : components)
            ReadComponent(component);

    // With the components all made, a reference may point to one listed later. The saved place is
    // put back so that an error names the component that refers, not the last one read.
    for (const Fixup& fixup : fixups_) {
        where_ = fixup.Where;
        TComponent* component = form_.FindComponent(fixup.Name);
        if (!component)
            Fail("no component named " + fixup.Name);
        fixup.Resolve(component);
    }
    where_.clear();
    // A field without a component would stay unbound for the handlers that use it.
    for (const TFormClass::Field& field : formClass_.Fields)
        if (!form_.FindComponent(field.Name))
            Fail("no component for the field " + std::string(field.Name));
    // A component without a field would be out of reach of the handlers.
    for (int i = 0; i < form_.ComponentCount(); ++i) {
        const SystemString& name = form_.Components(i)->Name();
        if (std::none_of(formClass_.Fields.begin(), formClass_.Fields.end(),
                         [&](const TFormClass::Field& f) { return name == f.Name; })) {
            where_ = name;
            Fail("the class " + std::string(formClass_.ClassName) + " publishes no field " + name);
        }
    }
    // Loaded comes last, so it can rely on resolved references and bound fields; the components
    // get it before the form.
    for (int i = 0; i < form_.ComponentCount(); ++i)
        form_.Components(i)->Loaded();
    form_.Loaded();
}

void TReader::ReadComponent(const JsonValue& object)
{
    const SystemString name = SystemText(Member(object, "name"));
    where_ = name.empty() ? "a component without a name" : name;
    if (name.empty())
        Fail("every component needs a name");
    // Fixups and field checks go by name, and FindComponent returns the first match, so a second
    // one could never be reached.
    if (form_.FindComponent(name))
        Fail("a second component of that name");

    const std::string& className = StringOf(Member(object, "class"));
    const auto* cls = std::find_if(std::begin(componentClasses), std::end(componentClasses),
                                   [&](const ComponentClass& c) { return c.Name == className; });
    if (cls == std::end(componentClasses))
        Fail("unknown class " + Quoted(className));
    for (const auto& item : object.items())
        if (item.key() != "class" && item.key() != "name" && item.key() != "properties")
            Fail("unknown key " + Quoted(item.key()));

    // The form owns the component from its creation, so a Fail further down does not leak it.
    TComponent* component = cls->Create(&form_);
    component->SetName(name);
    // Dialogs are components but not controls, and get no parent.
    if (auto* control = dynamic_cast<TControl*>(component))
        control->SetParent(&form_);

    // A component without a field passes here and is refused in Read. Published binds by
    // dynamic_cast, so a TBitBtn fits a TButton field, but a plain TButton does not fit a TBitBtn
    // field.
    const auto field = std::find_if(formClass_.Fields.begin(), formClass_.Fields.end(),
                                    [&](const TFormClass::Field& f) { return name == f.Name; });
    if (field != formClass_.Fields.end() && !field->Bind(form_, component))
        Fail("the field " + name + " is not of class " + className);

    ReadProperties(*component, Member(object, "properties"));
}

void TReader::ReadProperties(TComponent& component, const JsonValue& properties)
{
    // Absent properties arrive as null, and the component keeps its defaults.
    if (!properties.is_object())
        return;
    for (const auto& item : properties.items())
        if (!component.ReadProperty(item.key(), item.value(), *this))
            Fail("unknown property " + Quoted(item.key()));
}

int TReader::Int(const JsonValue& value) const
{
    // Reading a double lets 8.0 pass as 8, while 8.5 and 3000000000 are refused. The range is
    // tested before the cast, which is undefined for a double outside int.
    const double number = value.is_number() ? value.get<double>() : 0;
    if (!value.is_number() || !(number >= INT_MIN && number <= INT_MAX) ||
        number != static_cast<int>(number))
        Fail("a whole number expected");
    return static_cast<int>(number);
}

bool TReader::Bool(const JsonValue& value) const
{
    if (!value.is_boolean())
        Fail("true or false expected");
    return value.get<bool>();
}

AnsiString TReader::Text(const JsonValue& value) const
{
    if (!value.is_string())
        Fail("a text expected");
    return Utf16ToAnsi(Utf8ToUtf16(StringOf(value)));
}

SystemString TReader::SystemText(const JsonValue& value) const
{
    if (!value.is_string())
        Fail("a text expected");
    return StringOf(value); // UTF-8, as the file system's names on both systems
}

// Keeps order and duplicates; which names are known is for the caller to check.
std::vector<AnsiString> TReader::Set(const JsonValue& value) const
{
    if (!value.is_array())
        Fail("a list expected");
    std::vector<AnsiString> items;
    for (const JsonValue& item : value)
        items.push_back(Text(item));
    return items;
}

// The match is exact, case included. Callers turn the index into an enum value or a case label, so
// the order of their list matters.
int TReader::Choice(const JsonValue& value, std::initializer_list<std::string_view> names) const
{
    const AnsiString chosen = Text(value);
    const auto* found = std::find(names.begin(), names.end(), chosen);
    if (found == names.end())
        Fail("unknown value \"" + chosen + "\"");
    return static_cast<int>(found - names.begin());
}

TFont TReader::Font(const JsonValue& value) const
{
    if (!value.is_object())
        Fail("a font expected");
    // Members left out keep TFont's defaults: a lone "Style" of ["fsBold"] gives bold MS Sans
    // Serif of height -11. Color and Charset are only checked against their one accepted value,
    // and nothing is stored.
    TFont font;
    for (const auto& member : value.items()) {
        const std::string& key = member.key();
        const JsonValue& item = member.value();
        if (key == "Name")
            font.Name = Text(item);
        else if (key == "Height")
            font.Height = Int(item);
        else if (key == "Color")
            Choice(item, {"clWindowText"}); // the palette's text colour
        else if (key == "Charset")
            Choice(item, {"DEFAULT_CHARSET"});
        else if (key == "Style") {
            if (!item.is_array())
                Fail("a list expected");
            for (const JsonValue& style : item) {
                // The case numbers are positions in this list, so the two must change together.
                switch (Choice(style, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})) {
                case 0:
                    font.Bold = true;
                    break;
                case 1:
                    font.Italic = true;
                    break;
                case 2:
                    font.Underline = true;
                    break;
                case 3:
                    font.StrikeOut = true;
                    break;
                }
            }
        } else
            Fail("unknown font property " + Quoted(key));
    }
    return font;
}

// Binds at once, without a fixup, because the methods belong to the form, which already exists. An
// event made by Published keeps a pointer to that form and must not be called after it is gone.
TNotifyEvent TReader::Handler(const JsonValue& value) const
{
    const AnsiString name = Text(value);
    for (const TFormClass::Method& method : formClass_.Methods)
        if (name == method.Name)
            return method.Bind(form_);
    // Fail never returns, so no value is needed here.
    Fail("unknown handler \"" + name + "\"");
}

void TReader::Reference(const JsonValue& value, std::function<void(TComponent*)> resolve)
{
    // The place is copied now because where_ will have moved on when Read resolves the reference.
    fixups_.push_back({SystemText(value), where_, std::move(resolve)});
}
