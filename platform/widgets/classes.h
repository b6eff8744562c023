#pragma once

#include "ansistring.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// A value of a form resource, as the JSON library reads it.
using JsonValue = nlohmann::json;
class TReader;

class TObject
{
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is owned by the component that created it and freed with it; freeing
// a component on its own takes it out of its owner's list.
class TComponent : public TObject
{
public:
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const SystemString& Name() const { return name_; }
    virtual void SetName(const SystemString& name) { name_ = name; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index).get(); }
    TComponent* FindComponent(std::string_view name) const;

    // Applies one property of a form resource; false when the class has no such
    // property.
    virtual bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader);
    // Called once every property of the resource has been applied.
    virtual void Loaded() {}

protected:
    void DestroyComponents();
    // Takes over a component made without an owner.
    void InsertComponent(std::unique_ptr<TComponent> component);
    // A component this one owned is being freed.
    virtual void ComponentRemoved(TComponent*) {}

private:
    TComponent* owner_;
    SystemString name_;
    std::vector<std::unique_ptr<TComponent>> components_;
};
