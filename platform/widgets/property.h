#pragma once

// A field that reads and writes through its owner's accessors, so that
// `Label1->Caption = "..."` has its effect at once.
template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(const T&)>
class Property
{
public:
    explicit Property(Owner* owner) : owner_(owner) {}
    Property(const Property&) = delete;

    // Assigning one property to another copies the value, never the owner.
    Property& operator=(const Property& other) { return *this = static_cast<T>(other); }
    Property& operator=(const T& value)
    {
        (owner_->*Set)(value);
        return *this;
    }
    operator T() const { return (owner_->*Get)(); }

private:
    Owner* owner_;
};
