#pragma once

#include "AaxComponentDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brevolta::Aax
{
/** The effect's plug-in category: an audio effect. */
inline constexpr std::uint32_t plugInCategoryEffect = 0x00002000;

enum class ResourceType
{
    pageTable
};

struct ResourceInfo
{
    ResourceType type;
    std::string fileName;
};

/** The object factories an effect registers with the host. */
enum class ProcPtrId
{
    createEffectGui,
    createEffectParameters
};

/** The description of one effect: its names, categories, resources,
    object factories and one component per processing configuration.
*/
class EffectDescriptor
{
public:
    EffectDescriptor() = default;
    EffectDescriptor (const EffectDescriptor&) = delete;
    EffectDescriptor& operator= (const EffectDescriptor&) = delete;

    Result addName (const char* name);
    Result addCategory (std::uint32_t category);
    Result addResourceInfo (ResourceType type, const char* fileName);

    /** Registers a factory. The factory functions belong to the real format
        wrapper; only which factories were registered is modelled. */
    Result addProcPtr (ProcPtrId id);

    /** A new component descriptor, owned by this descriptor; it is offered
        to the host only once passed to addComponent. */
    ComponentDescriptor* newComponentDescriptor();
    Result addComponent (ComponentDescriptor* component);

    const std::vector<std::string>& getNames() const noexcept { return names; }
    const std::vector<std::uint32_t>& getCategories() const noexcept { return categories; }
    const std::vector<ResourceInfo>& getResources() const noexcept { return resources; }
    const std::vector<ProcPtrId>& getProcPtrs() const noexcept { return procPtrs; }
    const std::vector<const ComponentDescriptor*>& getComponents() const noexcept { return components; }

private:
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::vector<ResourceInfo> resources;
    std::vector<ProcPtrId> procPtrs;
    std::vector<std::unique_ptr<ComponentDescriptor>> ownedComponents;
    std::vector<const ComponentDescriptor*> components;
};
} // namespace brevolta::Aax
