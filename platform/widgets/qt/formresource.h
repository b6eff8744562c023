#pragma once

#include "classes.h"
#include "controls.h"

#include <QByteArray>
#include <QJsonObject>
#include <string>

class TForm;
struct TFormClass;

// Builds a form from its resource: a JSON object naming the form's class and its
// properties, with its components in creation order. Anything the program does not
// know (a class, a property, a value, a handler) stops the reading with an
// EResourceError naming the resource and the place, so no form is half applied.
class TReader
{
public:
    TReader(std::string resourceName, TForm& form, const TFormClass& formClass);

    void Read(const QByteArray& json);

    // Value conversions for ReadProperty; each throws on a value of the wrong kind.
    int Int(const QJsonValue& value) const;
    bool Bool(const QJsonValue& value) const;
    AnsiString Text(const QJsonValue& value) const;         // Windows-1251
    SystemString SystemText(const QJsonValue& value) const; // a folder or component name
    TFont Font(const QJsonValue& value) const;
    std::vector<AnsiString> Set(const QJsonValue& value) const;
    // One of the given names; returns its index.
    int Choice(const QJsonValue& value, std::initializer_list<std::string_view> names) const;
    TNotifyEvent Handler(const QJsonValue& value) const;
    // A component named by the value; `resolve` receives it once every component of
    // the form exists.
    void Reference(const QJsonValue& value, std::function<void(TComponent*)> resolve);

    [[noreturn]] void Fail(const std::string& what) const;

private:
    void ReadProperties(TComponent& component, const QJsonObject& object);
    void ReadComponent(const QJsonValue& value);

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
