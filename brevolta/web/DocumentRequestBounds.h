#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace brevolta
{

/** What the update check's request may do, whichever transport makes it: how
    long it may wait and take, how much it may read, how many redirects it may
    follow, and which addresses it may ask. VersionDocumentRequest, the seam
    that picks a transport, holds what these mean to a request; each transport
    keeps to them alike.
*/
struct DocumentRequestBounds
{
    int connectionTimeoutMilliseconds;
    int maxRedirects;
    size_t maxBodyBytes;
    /** The whole request, redirects included. */
    int deadlineMilliseconds;

    /** Whether a request that started at firstAddress may ask address, first
        or after a redirect: an http or https address, and an https one when
        firstAddress is https, so that no server along the way can hand the
        check over to a plain connection that anyone on the path may answer. */
    static bool mayAsk (const juce::String& firstAddress, const juce::String& address);
};

} // namespace brevolta
