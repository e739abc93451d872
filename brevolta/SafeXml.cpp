#include "SafeXml.h"

namespace brevolta::SafeXml
{
namespace
{
using Chars = juce::String::CharPointerType;

bool startsWith (Chars p, const char* prefix)
{
    for (; *prefix != 0; ++prefix, ++p)
        if (*p != (juce::juce_wchar)(unsigned char)*prefix)
            return false;

    return true;
}

/** Moves p past the next occurrence of the terminator, or to the end. */
void skipPast (Chars& p, const char* terminator)
{
    const auto length = (int)std::strlen (terminator);

    while (!p.isEmpty() && !startsWith (p, terminator))
        ++p;

    if (!p.isEmpty())
        p += length;
}
} // namespace

bool isPlainAndShallow (const juce::String& text, int maxDepth)
{
    int depth = 0;
    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;

        // A terminator is looked for only after the whole opener, as JUCE's
        // parser does: "<!-->" and "<?>" open a comment and an instruction
        // that run on, and ending them early would leave a DOCTYPE that the
        // parser reads hidden from this check.
        if (*p == '?')
        {
            ++p;
            skipPast (p, "?>");
        }
        else if (*p == '!')
        {
            if (startsWith (p, "!--"))
            {
                p += 3;
                skipPast (p, "-->");
            }
            else if (startsWith (p, "![CDATA["))
            {
                p += 8;
                skipPast (p, "]]>");
            }
            else
            {
                return false; // a DOCTYPE, or a declaration that only a DTD may hold
            }
        }
        else if (*p == '/')
        {
            // A closing tag that closes nothing must not make room for
            // deeper nesting further on.
            depth = std::max (0, depth - 1);
            skipPast (p, ">");
        }
        else
        {
            juce::juce_wchar quote = 0, previous = 0;

            for (; !p.isEmpty(); ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }

                previous = c;
            }

            if (p.isEmpty())
                return true;

            ++p;

            if (previous != '/' && ++depth > maxDepth)
                return false;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth)
{
    if (!isPlainAndShallow (text, maxDepth))
        return nullptr;

    return juce::XmlDocument::parse (text);
}
} // namespace brevolta::SafeXml
