/*
 * An https address may always be asked; an http one only when the first address was not https.
 */
#include "DocumentRequestBounds.h"

namespace brevolta
{

bool DocumentRequestBounds::mayAsk (const juce::String& firstAddress, const juce::String& address)
{
    if (address.startsWithIgnoreCase ("https://"))
        return true;

    return address.startsWithIgnoreCase ("http://") && !firstAddress.startsWithIgnoreCase ("https://");
}

} // namespace brevolta
