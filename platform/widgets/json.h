#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A JSON value as the form resource needs it: objects keep their members sorted by
// name, so both systems apply a resource's properties in one order.
class JsonValue
{
public:
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object
    };
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>;

    JsonValue() = default;
    explicit JsonValue(bool value) : kind_(Kind::Bool), bool_(value) {}
    explicit JsonValue(double value) : kind_(Kind::Number), number_(value) {}
    explicit JsonValue(std::string value) : kind_(Kind::String), string_(std::move(value)) {}
    explicit JsonValue(Array value) : kind_(Kind::Array), array_(std::move(value)) {}
    explicit JsonValue(Object value) : kind_(Kind::Object), object_(std::move(value)) {}

    Kind Type() const { return kind_; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    // Each gives its kind's empty value for a value of another kind.
    bool Bool() const { return bool_; }
    double Number() const { return number_; }
    const std::string& String() const { return string_; } // UTF-8
    const Array& Items() const { return array_; }
    const Object& Members() const { return object_; }
    // The member of that name, or a null value.
    const JsonValue& operator[](std::string_view name) const;

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    Array array_;
    Object object_;
};

// A document that is not JSON: what is wrong, and the offset in bytes where it is.
class JsonError : public std::runtime_error
{
public:
    JsonError(const std::string& what, std::size_t offset)
        : std::runtime_error(what + " at offset " + std::to_string(offset))
    {}
};

// Parses a whole document (RFC 8259, UTF-8); throws JsonError.
JsonValue ParseJson(std::string_view text);
