/*
 * Builds a component's algorithm context as a list of fields kept in call order, along with the
 * properties of its native process procedure. Each add call appends one Field and succeeds;
 * indices and sizes are neither checked nor deduplicated. Property maps are created and owned
 * here, and addProcessProcNative accepts only a map made by this descriptor, replacing any earlier
 * choice.
 */
#include "AaxComponentDescriptor.h"

#include <algorithm>

namespace brevolta::Aax
{
Result ComponentDescriptor::addAudioIn (std::int32_t fieldIndex)
{
    // Audio fields carry a size of 0.
    fields.push_back ({FieldKind::audioIn, fieldIndex, 0});
    return AAX_SUCCESS;
}

Result ComponentDescriptor::addAudioOut (std::int32_t fieldIndex)
{
    fields.push_back ({FieldKind::audioOut, fieldIndex, 0});
    return AAX_SUCCESS;
}

Result ComponentDescriptor::addAudioBufferLength (std::int32_t fieldIndex)
{
    fields.push_back ({FieldKind::audioBufferLength, fieldIndex, 0});
    return AAX_SUCCESS;
}

Result ComponentDescriptor::addDataInPort (std::int32_t fieldIndex, std::uint32_t sizeBytes)
{
    // The size is recorded as given, and 0 is accepted.
    fields.push_back ({FieldKind::dataInPort, fieldIndex, sizeBytes});
    return AAX_SUCCESS;
}

Result ComponentDescriptor::addPrivateData (std::int32_t fieldIndex, std::uint32_t sizeBytes)
{
    fields.push_back ({FieldKind::privateData, fieldIndex, sizeBytes});
    return AAX_SUCCESS;
}

PropertyMap* ComponentDescriptor::newPropertyMap()
{
    // The map lives in its own allocation, so the returned pointer stays valid when the vector
    // grows, for as long as this descriptor lives.
    propertyMaps.push_back (std::make_unique<PropertyMap>());
    return propertyMaps.back().get();
}

Result ComponentDescriptor::addProcessProcNative (const PropertyMap* properties)
{
    // A map from another descriptor or from elsewhere gets the same error as nullptr, so
    // processProperties can never dangle past this descriptor.
    const auto ownsMap = std::any_of (propertyMaps.begin(), propertyMaps.end(),
                                      [properties] (const auto& map) { return map.get() == properties; });

    if (properties == nullptr || !ownsMap)
        return AAX_ERROR_NULL_OBJECT;

    // A second call replaces the first map. The earlier map stays owned, but it is no longer the
    // one reported.
    processProperties = properties;
    return AAX_SUCCESS;
}
} // namespace brevolta::Aax
