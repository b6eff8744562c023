#pragma once

#include "classes.h"
#include "controls.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TForm;
struct TFormClass;

// The bytes of the program's resource of that name (a form's, "TFORM1"), or nothing when
// the program has none; each half reads its system's resources.
std::optional<std::string> ReadFormResource(const std::string& name);

// Builds a form from its resource: a JSON object naming the form's class and its
// properties, with its components in creation order. Anything the program does not
// know (a class, a property, a value, a handler) stops the reading with an
// EResourceError naming the resource and the place, so no form is half applied.
class TReader
{
public:
    TReader(std::string resourceName, TForm& form, const TFormClass& formClass);

    void Read(std::string_view json);

    // Value conversions for ReadProperty; each throws on a value of the wrong kind.
    int Int(const JsonValue& value) const;
    bool Bool(const JsonValue& value) const;
    AnsiString Text(const JsonValue& value) const;         // Windows-1251
    SystemString SystemText(const JsonValue& value) const; // a folder or component name
    TFont Font(const JsonValue& value) const;
    std::vector<AnsiString> Set(const JsonValue& value) const;
    // One of the given names; returns its index.
    int Choice(const JsonValue& value, std::initializer_list<std::string_view> names) const;
    TNotifyEvent Handler(const JsonValue& value) const;
    // A component named by the value; `resolve` receives it once every component of
    // the form exists.
    void Reference(const JsonValue& value, std::function<void(TComponent*)> resolve);

    [[noreturn]] void Fail(const std::string& what) const;

private:
    void ReadProperties(TComponent& component, const JsonValue& object);
    void ReadComponent(const JsonValue& value);

    std::string resourceName_;
    TForm& form_;
    const TFormClass& formClass_;
    std::string where_;
    struct Fixup
    {
        SystemString Name;
        std::string Where;
        std::function<void(TComponent*)> Resolve;
    };
    std::vector<Fixup> fixups_;
};
