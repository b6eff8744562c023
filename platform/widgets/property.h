#pragma once

#include <type_traits>

// A field that writes through its owner's setter, so that `Label1->Caption = "..."` has
// its effect at once, and reads through its getter; one the program only sets has none
// (Get null) and cannot be read.
template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(const T&)>
class Property
{
    // Told from the template's argument itself: comparing a member pointer with null is not
    // a constant expression once the build checks pointers (-fsanitize=undefined).
    static constexpr bool Readable =
        !std::is_same_v<std::integral_constant<decltype(Get), Get>,
                        std::integral_constant<decltype(Get), nullptr>>;

public:
    explicit Property(Owner* owner) : owner_(owner) {}
    Property(const Property&) = delete;

    // Assigning one property to another copies the value, never the owner.
    Property& operator=(const Property& other)
    {
        static_assert(Readable, "a property the program only sets cannot be read");
        return *this = static_cast<T>(other);
    }
    Property& operator=(const T& value)
    {
        (owner_->*Set)(value);
        return *this;
    }
    operator T() const
    {
        static_assert(Readable, "a property the program only sets cannot be read");
        return (owner_->*Get)();
    }

private:
    Owner* owner_;
};
