#pragma once

#include <cstdint>

/** Our own stand-in for the small part of the AAX host interface that the
    effect description talks to. The real SDK is not available on this machine;
    these types keep the shape of the calls the description makes, so that what
    an AAX host would be offered can be recorded and checked.
*/
namespace brevolta::Aax
{
/** The result of every host call: 0 on success, a negative code otherwise. */
using Result = std::int32_t;

/** The call succeeded. */
inline constexpr Result AAX_SUCCESS = 0;

/** The host could not give an object that the call needed (for instance
    no effect descriptor). */
inline constexpr Result AAX_ERROR_NULL_OBJECT = -20004;
} // namespace brevolta::Aax
