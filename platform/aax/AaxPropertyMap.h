#pragma once

#include "AaxResult.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brevolta::Aax
{
/** Keys of the properties a component descriptor publishes. */
enum Property : std::int32_t
{
    propertyManufacturerId = 1,
    propertyProductId,
    propertyCanBypass,
    propertyInputStemFormat,
    propertyOutputStemFormat,
    propertyPlugInIdNative,
    propertyPlugInIdAudioSuite,
    propertyMultiMonoSupport
};

/** An ordered list of (key, value) properties, as a host records them. The
    order of adding is kept, so that what was published can be checked in
    order; a key added twice keeps its first place and takes the new value.
*/
class PropertyMap
{
public:
    using Entry = std::pair<std::int32_t, std::int32_t>;

    Result addProperty (std::int32_t key, std::int32_t value);

    /** The value stored under key, or nothing when the key was never added. */
    std::optional<std::int32_t> getProperty (std::int32_t key) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

private:
    std::vector<Entry> entries;
};
} // namespace brevolta::Aax
