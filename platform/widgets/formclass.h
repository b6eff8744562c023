#pragma once

#include "classes.h"

#include <functional>
#include <vector>

class TForm;

// What a form class makes known to its resource, by name: the fields that receive
// its components and the methods its events may be wired to.
struct TFormClass
{
    struct Field
    {
        const char* Name;
        std::function<bool(TForm&, TComponent*)> Bind; // false: the component's class is wrong
    };
    struct Method
    {
        const char* Name;
        std::function<TNotifyEvent(TForm&)> Bind;
    };

    const char* ClassName;
    std::vector<Field> Fields;
    std::vector<Method> Methods;
};

// A field of Form that holds a Component (named, as clang-format's releases space a bare
// pointer to member differently).
template <class Form, class Component> using FieldOf = Component* Form::*;

template <class Form, class Component>
TFormClass::Field Published(const char* name, FieldOf<Form, Component> field)
{
    return {name, [field](TForm& form, TComponent* component) {
                auto* typed = dynamic_cast<Component*>(component);
                static_cast<Form&>(form).*field = typed;
                return typed != nullptr;
            }};
}

template <class Form> TFormClass::Method Published(const char* name, void (Form::*method)(TObject*))
{
    return {name, [method](TForm& form) -> TNotifyEvent {
                auto* self = &static_cast<Form&>(form);
                return [self, method](TObject* Sender) { (self->*method)(Sender); };
            }};
}
