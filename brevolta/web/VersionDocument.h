#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The update server's version document and the order of versions.

        <quorvane_brevolta>
          <version>1.0.3</version>
          <download_url>https://…</download_url>
        </quorvane_brevolta>

    The root element must bear the product key exactly; its first children
    named "version" and "download_url" (in any case) give all the text they
    hold. expat reads the body (XmlReader): any server along the redirects
    may send it, so a body with a DTD, or nested deeper than maximumDepth, is
    no version document.

    Pure functions: call them from any thread. They allocate.
*/
namespace brevolta::VersionDocument
{
/** The deepest nesting of elements read (the root is at 1, its children at 2). */
constexpr int maximumDepth = 16;

/** What read() gives. */
enum Result
{
    /** The version and the download address were read. */
    success = 0,
    /** The body is no XML document (or one that is not taken). */
    noDocument = -1,
    /** The root element is not named by the product key (compared with case). */
    otherRootElement = -2,
    /** The root has no child "version" (compared without case). */
    noVersion = -3,
    /** The root has a "version" but no child "download_url". */
    noDownloadUrl = -4,
};

/** Reads a response body: UTF-8, or UTF-16 after its byte-order mark, up to
    a NUL byte. Fills version and downloadUrl on success only. */
Result read (const void* body, std::size_t size, const juce::String& productKey, juce::String& version,
             juce::String& downloadUrl);
} // namespace brevolta::VersionDocument

namespace brevolta
{
/** Splits a version text at every "." (empty parts count). With fewer than
    three parts all three numbers are -1; otherwise each of the first three
    parts is read as a plain decimal integer (leading blanks skipped, an
    optional sign, then digits; what follows them is ignored, clamped to
    int's range) and counts as 0 when it starts with none or the digits carry
    an exponent (so "inf", "nan" and "1e400" are 0, "3-beta" is 3); later
    parts are ignored. */
void parseVersion (juce::String text, int& major, int& minor, int& patch);

/** True when version a is lower than version b, comparing major, minor and
    patch in turn as signed numbers. */
bool isVersionOlder (juce::String a, juce::String b);
} // namespace brevolta
