/*
 * Keeps properties in a vector that is searched linearly, so the order in which keys were added
 * survives, at the cost of lookups that take longer as the number of keys grows.
 */
#include "AaxPropertyMap.h"

#include <algorithm>

namespace brevolta::Aax
{
Result PropertyMap::addProperty (std::int32_t key, std::int32_t value)
{
    auto existing =
        std::find_if (entries.begin(), entries.end(), [key] (const Entry& e) { return e.first == key; });

    // For example, adding (3, 1), then (4, 2), then (3, 0) leaves the entries (3, 0) and (4, 2).
    if (existing != entries.end())
        existing->second = value;
    else
        entries.emplace_back (key, value);

    return AAX_SUCCESS;
}

std::optional<std::int32_t> PropertyMap::getProperty (std::int32_t key) const
{
    auto found =
        std::find_if (entries.begin(), entries.end(), [key] (const Entry& e) { return e.first == key; });

    if (found == entries.end())
        return std::nullopt;

    return found->second;
}
} // namespace brevolta::Aax
