#pragma once

#include "AaxPropertyMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brevolta::Aax
{
/** The kinds of fields an algorithm context can hold. */
enum class FieldKind
{
    audioIn,
    audioOut,
    audioBufferLength,
    dataInPort,
    privateData
};

/** One field of a component's algorithm context, in the order added. */
struct Field
{
    FieldKind kind;
    std::int32_t fieldIndex;
    std::uint32_t sizeBytes; ///< 0 for the audio fields, whose size the host decides
};

/** One processing configuration of an effect (one pair of stem formats):
    the fields of its algorithm context in order, and the properties of its
    native process procedure.
*/
class ComponentDescriptor
{
public:
    ComponentDescriptor() = default;
    ComponentDescriptor (const ComponentDescriptor&) = delete;
    ComponentDescriptor& operator= (const ComponentDescriptor&) = delete;

    Result addAudioIn (std::int32_t fieldIndex);
    Result addAudioOut (std::int32_t fieldIndex);
    Result addAudioBufferLength (std::int32_t fieldIndex);
    Result addDataInPort (std::int32_t fieldIndex, std::uint32_t sizeBytes);
    Result addPrivateData (std::int32_t fieldIndex, std::uint32_t sizeBytes);

    /** A new empty property map owned by this descriptor. */
    PropertyMap* newPropertyMap();

    /** Registers the native process procedure with its properties, which
        must come from newPropertyMap of this descriptor. The procedure
        itself belongs to the real format wrapper and is not modelled here. */
    Result addProcessProcNative (const PropertyMap* properties);

    const std::vector<Field>& getFields() const noexcept { return fields; }

    /** The properties of the native process procedure, or nullptr when
        none was registered. */
    const PropertyMap* getProcessProperties() const noexcept { return processProperties; }

private:
    std::vector<Field> fields;
    std::vector<std::unique_ptr<PropertyMap>> propertyMaps;
    const PropertyMap* processProperties = nullptr;
};
} // namespace brevolta::Aax
