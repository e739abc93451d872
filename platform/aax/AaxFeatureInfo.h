#pragma once

#include "AaxPropertyMap.h"

#include <cstdint>
#include <optional>

namespace brevolta::Aax
{
/** How far a host supports a feature. */
enum class SupportLevel : std::int32_t
{
    uninitialised = 0,
    unsupported,
    supported,
    byProperty ///< the answer is in the feature's properties, one per item
};

/** What a host says about one of its features. For the stem-format
    feature, answered by property, each property key is a stem format and
    its value the SupportLevel of that format.
*/
class FeatureInfo
{
public:
    FeatureInfo (SupportLevel levelToReport, std::optional<PropertyMap> propertiesToReport)
        : level (levelToReport), properties (std::move (propertiesToReport))
    {
    }

    Result getSupportLevel (SupportLevel& result) const
    {
        result = level;
        return AAX_SUCCESS;
    }

    /** The feature's properties, or nullptr when the host gives none. */
    const PropertyMap* getProperties() const noexcept
    {
        return properties.has_value() ? &*properties : nullptr;
    }

private:
    SupportLevel level;
    std::optional<PropertyMap> properties;
};
} // namespace brevolta::Aax
