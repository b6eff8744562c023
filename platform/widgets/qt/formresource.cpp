/*
 * Builds a form from a JSON resource: checks the form's class, applies its properties, then
 * creates each component, ties it to the form's field of the same name and applies its properties.
 * The components' ReadProperty calls back into the reader's value methods, which check a value's
 * type and convert it. References to other components are only recorded on the way and resolved
 * once all exist; Loaded runs last. Any mismatch throws through Fail, whose message takes its
 * place from where_, so each stage sets that first.
 */
#include "formresource.h"

#include "buttons.h"
#include "dialogs.h"
#include "exceptions.h"
#include "forms.h"
#include "memo.h"
#include "qtext.h"
#include "stdctrls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace {

// Gives every class a creator of one signature, so that the table below can hold plain function
// pointers.
template <class Component> TComponent* Make(TComponent* owner)
{
    return new Component(owner); // owned by `owner` from here on
}

struct ComponentClass
{
    std::string_view Name;
    TComponent* (*Create)(TComponent* owner);
};

// The classes a resource may name, matched by exact spelling; a new component class needs a row
// here before a form can use it.
constexpr ComponentClass componentClasses[] = {
    {"TLabel", Make<TLabel>},           {"TButton", Make<TButton>},
    {"TBitBtn", Make<TBitBtn>},         {"TMemo", Make<TMemo>},
    {"TOpenDialog", Make<TOpenDialog>}, {"TSaveDialog", Make<TSaveDialog>},
};

std::string Quoted(const QString& text)
{
    std::string quoted = "\"";
    quoted += text.toStdString();
    quoted += '"';
    return quoted;
}

} // namespace

TReader::TReader(std::string resourceName, TForm& form, const TFormClass& formClass)
    : resourceName_(std::move(resourceName)), form_(form), formClass_(formClass)
{}

// Does not return, so callers go on as if their check had held. With where_ "Button1" the text
// reads "Resource R, Button1: a text expected"; with where_ empty the middle part is dropped.
void TReader::Fail(const std::string& what) const
{
    throw EResourceError("Resource " + resourceName_ + (where_.empty() ? "" : ", " + where_) +
                         ": " + what);
}

void TReader::Read(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Fail(error.errorString().toStdString() + " at offset " + std::to_string(error.offset));
    if (!document.isObject())
        Fail("not an object");
    const QJsonObject root = document.object();

    where_ = "form";
    if (root.value("class").toString() != QLatin1String(formClass_.ClassName))
        Fail("the form's class must be " + std::string(formClass_.ClassName) + ", not " +
             Quoted(root.value("class").toString()));
    // A misspelt key is refused, as ignoring it would silently drop, say, all the components.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "class" && it.key() != "name" && it.key() != "properties" &&
            it.key() != "components")
            Fail("unknown key " + Quoted(it.key()));
    // The name is required: a missing one is no text and fails in SystemText. Missing properties
    // or components, in contrast, read as empty.
    form_.SetName(SystemText(root.value("name")));
    where_ = form_.Name();
    ReadProperties(form_, root.value("properties").toObject());

    for (const QJsonValue& component : root.value("components").toArray())
        ReadComponent(component);

    // Runs after all components are made, so a property may name one that comes later in the list.
    // The recorded place is put back first, so that an error names the component holding the
    // reference and not the last one read.
    for (const Fixup& fixup : fixups_) {
        where_ = fixup.Where;
        TComponent* component = form_.FindComponent(fixup.Name);
        if (!component)
            Fail("no component named " + fixup.Name);
        fixup.Resolve(component);
    }
    // Fields and components must match by name in both directions. A field without a component has
    // no place in the resource to point to, hence the cleared where_.
    where_.clear();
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
    // Components come before the form, so the form's own Loaded finds them finished, with their
    // properties and references set.
    for (int i = 0; i < form_.ComponentCount(); ++i)
        form_.Components(i)->Loaded();
    form_.Loaded();
}

void TReader::ReadComponent(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const SystemString name = SystemText(object.value("name"));
    where_ = name.empty() ? "a component without a name" : name;
    if (name.empty())
        Fail("every component needs a name");
    // Tested before the new component is created and named, so a match can only be an earlier one.
    if (form_.FindComponent(name))
        Fail("a second component of that name");

    const QString className = object.value("class").toString();
    const auto* cls =
        std::find_if(std::begin(componentClasses), std::end(componentClasses),
                     [&](const ComponentClass& c) { return c.Name == className.toStdString(); });
    if (cls == std::end(componentClasses))
        Fail("unknown class " + Quoted(className));
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() != "class" && it.key() != "name" && it.key() != "properties")
            Fail("unknown key " + Quoted(it.key()));

    // The form is both owner and parent, and components do not nest: a "components" key inside one
    // has been refused above. The dialogs are no controls and get no parent.
    TComponent* component = cls->Create(&form_);
    component->SetName(name);
    if (auto* control = dynamic_cast<TControl*>(component))
        control->SetParent(&form_);

    const auto field = std::find_if(formClass_.Fields.begin(), formClass_.Fields.end(),
                                    [&](const TFormClass::Field& f) { return name == f.Name; });
    // A name without a field passes here and is refused at the end of Read; only a field of
    // another class fails at once.
    if (field != formClass_.Fields.end() && !field->Bind(form_, component))
        Fail("the field " + name + " is not of class " + className.toStdString());

    ReadProperties(*component, object.value("properties").toObject());
}

void TReader::ReadProperties(TComponent& component, const QJsonObject& properties)
{
    // QJsonObject goes through its keys in sorted order, not in the order of the file, so no
    // property may rely on being written before another.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const std::string name = it.key().toStdString();
        if (!component.ReadProperty(name, it.value(), *this))
            Fail("unknown property " + Quoted(it.key()));
    }
}

int TReader::Int(const QJsonValue& value) const
{
    // The default 0.5 is never whole, so a value that is no number fails the comparison too. 3.0
    // gives 3, while 2.5 is cut to 2, differs and fails.
    const double number = value.toDouble(0.5);
    if (!value.isDouble() || number != static_cast<int>(number))
        Fail("a whole number expected");
    return static_cast<int>(number);
}

bool TReader::Bool(const QJsonValue& value) const
{
    if (!value.isBool())
        Fail("true or false expected");
    return value.toBool();
}

AnsiString TReader::Text(const QJsonValue& value) const
{
    if (!value.isString())
        Fail("a text expected");
    return ToAnsi(value.toString());
}

// For names of components and others kept in the system's encoding; Text gives the ANSI form for
// what the controls hold.
SystemString TReader::SystemText(const QJsonValue& value) const
{
    if (!value.isString())
        Fail("a text expected");
    return ToSystem(value.toString());
}

// Keeps order and repeats; a single item that is no text fails the whole list.
std::vector<AnsiString> TReader::Set(const QJsonValue& value) const
{
    if (!value.isArray())
        Fail("a list expected");
    std::vector<AnsiString> items;
    for (const QJsonValue& item : value.toArray())
        items.push_back(Text(item));
    return items;
}

// Returns the position in `names`, so the caller's order carries the meaning: with {"fsBold",
// "fsItalic"}, "fsItalic" gives 1. Reordering a list means changing the code that uses the index.
int TReader::Choice(const QJsonValue& value, std::initializer_list<std::string_view> names) const
{
    const AnsiString chosen = Text(value);
    const auto* found = std::find(names.begin(), names.end(), chosen);
    if (found == names.end())
        Fail("unknown value \"" + chosen + "\"");
    return static_cast<int>(found - names.begin());
}

// Keys left out keep TFont's defaults. Color and Charset are checked against the one value
// accepted and then dropped, as the result has nothing set from them.
TFont TReader::Font(const QJsonValue& value) const
{
    if (!value.isObject())
        Fail("a font expected");
    TFont font;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == "Name")
            font.Name = Text(it.value());
        else if (key == "Height")
            font.Height = Int(it.value());
        else if (key == "Color")
            Choice(it.value(), {"clWindowText"}); // the palette's text colour
        else if (key == "Charset")
            Choice(it.value(), {"DEFAULT_CHARSET"});
        else if (key == "Style") {
            // Each name is wrapped in a JSON value again so that Choice can check it; the cases
            // follow the order of its list. A style given twice just sets its flag again.
            for (const AnsiString& style : Set(it.value())) {
                switch (Choice(QJsonValue(QString::fromStdString(style)),
                               {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})) {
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

// Looks the name up among the methods the form's class lists and binds the match to this form.
TNotifyEvent TReader::Handler(const QJsonValue& value) const
{
    const AnsiString name = Text(value);
    for (const TFormClass::Method& method : formClass_.Methods)
        if (name == method.Name)
            return method.Bind(form_);
    Fail("unknown handler \"" + name + "\"");
}

// `resolve` runs later, near the end of Read, so whatever it captures must still be alive then.
// The current place is stored with it for the error message.
void TReader::Reference(const QJsonValue& value, std::function<void(TComponent*)> resolve)
{
    fixups_.push_back({SystemText(value), where_, std::move(resolve)});
}
