/*
 * Collects one effect's description. Names, categories, resources and factory ids are appended as
 * given, and a null text is refused. Components are made by newComponentDescriptor and owned here.
 * addComponent publishes one of them once, at the place where it was first added, so getComponents
 * lists only the configurations actually offered.
 */
#include "AaxEffectDescriptor.h"

#include <algorithm>

namespace brevolta::Aax
{
Result EffectDescriptor::addName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    names.emplace_back (name);
    return AAX_SUCCESS;
}

Result EffectDescriptor::addCategory (std::uint32_t category)
{
    // Categories are not checked or deduplicated; a value such as plugInCategoryEffect is stored
    // as passed.
    categories.push_back (category);
    return AAX_SUCCESS;
}

Result EffectDescriptor::addResourceInfo (ResourceType type, const char* fileName)
{
    if (fileName == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    resources.push_back ({type, fileName});
    return AAX_SUCCESS;
}

Result EffectDescriptor::addProcPtr (ProcPtrId id)
{
    procPtrs.push_back (id);
    return AAX_SUCCESS;
}

ComponentDescriptor* EffectDescriptor::newComponentDescriptor()
{
    ownedComponents.push_back (std::make_unique<ComponentDescriptor>());
    // The new component is not offered yet; it stays out of components until it is passed to
    // addComponent.
    return ownedComponents.back().get();
}

Result EffectDescriptor::addComponent (ComponentDescriptor* component)
{
    const auto owned = std::any_of (ownedComponents.begin(), ownedComponents.end(),
                                    [component] (const auto& c) { return c.get() == component; });

    if (component == nullptr || !owned)
        return AAX_ERROR_NULL_OBJECT;

    // Adding the same component again still succeeds, but it keeps a single entry at its first
    // place.
    if (std::find (components.begin(), components.end(), component) == components.end())
        components.push_back (component);

    return AAX_SUCCESS;
}
} // namespace brevolta::Aax
