/*
 * Keeps the tree of components, in which an owner holds its children by unique_ptr. A child goes
 * with its owner, through DestroyComponents, or on its own, through its destructor. Either way the
 * owner hears of it by ComponentRemoved.
 */
#include "classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* Owner) : owner_(Owner)
{
    // The owner will delete the component, so one with an owner must be made with new.
    if (owner_)
        owner_->components_.emplace_back(this);
}

TComponent::~TComponent()
{
    // ComponentRemoved reaches only the base's empty version from here, as the derived part is
    // already destroyed.
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [this](const auto& c) { return c.get() == this; });
        if (it != siblings.end()) {
            it->release(); // being destroyed already
            siblings.erase(it);
            owner_->ComponentRemoved(this);
        }
    }
}

void TComponent::DestroyComponents()
{
    // Last created, first freed; a child leaving the list on its own finds itself gone.
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        ComponentRemoved(last.get());
        last.reset();
    }
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component)
{
    component->owner_ = this;
    components_.push_back(std::move(component));
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    for (const auto& c : components_)
        if (c->Name() == name)
            return c.get();
    return nullptr;
}

bool TComponent::ReadProperty(std::string_view, const JsonValue&, TReader&)
{
    return false;
}
