#pragma once

#include "AaxEffectDescriptor.h"
#include "AaxFeatureInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brevolta::Aax
{
/** The host's side of a plug-in package's description: it hands out effect
    descriptors, answers questions about the host's features and records
    the effects and package information the plug-in adds.

    The host's behaviour is set at construction: whether it tells which stem
    formats it supports, and whether it can give effect descriptors at all.
*/
class Collection
{
public:
    struct HostBehaviour
    {
        /** What the host says about its stem formats; nothing for a host
            that gives no stem-format information. */
        std::optional<FeatureInfo> stemFormatFeature;

        /** False for a host that cannot give an effect descriptor. */
        bool providesDescriptors = true;
    };

    Collection() = default;
    explicit Collection (HostBehaviour behaviour) : host (std::move (behaviour)) {}

    Collection (const Collection&) = delete;
    Collection& operator= (const Collection&) = delete;

    /** The host's stem-format feature information, or nullptr when the host
        gives none. */
    const FeatureInfo* acquireStemFormatFeatureInfo() const noexcept;

    /** A new effect descriptor owned by the collection, or nullptr when the
        host cannot give one. */
    EffectDescriptor* newDescriptor();

    Result addEffect (const char* effectId, EffectDescriptor* descriptor);
    Result setManufacturerName (const char* name);
    Result addPackageName (const char* name);
    Result setPackageVersion (std::uint32_t version);

    struct Effect
    {
        std::string id;
        const EffectDescriptor* descriptor;
    };

    const std::vector<Effect>& getEffects() const noexcept { return effects; }
    const std::string& getManufacturerName() const noexcept { return manufacturerName; }
    const std::vector<std::string>& getPackageNames() const noexcept { return packageNames; }
    std::uint32_t getPackageVersion() const noexcept { return packageVersion; }

private:
    HostBehaviour host;
    std::vector<std::unique_ptr<EffectDescriptor>> descriptors;
    std::vector<Effect> effects;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;
};
} // namespace brevolta::Aax
