/*
 * Finds, once per process, a numeric locale whose printf output uses a comma as decimal separator:
 * installed names are tried first, and failing that one is compiled with localedef into a
 * temporary folder that LOCPATH is then pointed at. Scope switches LC_NUMERIC to it and back to
 * "C".
 */
#include "CommaLocale.h"

#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brevolta
{

namespace
{
// Probes by formatting 27.4 and comparing with "27,4"; after a successful switch it always resets
// LC_NUMERIC to "C", so a probe leaves the process in the C locale.
bool writesComma (const char* locale)
{
    if (std::setlocale (LC_NUMERIC, locale) == nullptr)
        return false;

    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", 27.4);
    std::setlocale (LC_NUMERIC, "C");
    return std::strcmp (text, "27,4") == 0;
}

// Held as a function-local static, so the compiled folder is deleted at program exit, not when the
// search returns.
struct CompiledLocales
{
    juce::File folder;

    ~CompiledLocales()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }
};

std::string findCommaLocale()
{
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (writesComma (candidate))
            return candidate;

    static CompiledLocales compiled;
    compiled.folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("brevolta_gui_locales", {}, false);

    if (!compiled.folder.createDirectory())
        return {};

    const auto command = "localedef -i de_DE -f UTF-8 '" +
                         compiled.folder.getChildFile ("de_DE.UTF-8").getFullPathName().toStdString() +
                         "' >/dev/null 2>&1";

    // When localedef is missing or fails, the name is empty and tests skip; the folder is still
    // removed at exit.
    if (std::system (command.c_str()) != 0)
        return {};

    ::setenv ("LOCPATH", compiled.folder.getFullPathName().toRawUTF8(), 1);
    return writesComma ("de_DE.UTF-8") ? "de_DE.UTF-8" : std::string();
}
} // namespace

const std::string& CommaLocale::name()
{
    // A static local, so the search, and any compiling, runs only on the first call.
    static const std::string found = findCommaLocale();
    return found;
}

CommaLocale::Scope::Scope()
{
    // active stays false when there is no name or setlocale refuses it, so the destructor then
    // leaves the locale as it was.
    if (!name().empty())
        active = std::setlocale (LC_NUMERIC, name().c_str()) != nullptr;
}

CommaLocale::Scope::~Scope()
{
    if (active)
        std::setlocale (LC_NUMERIC, "C");
}

} // namespace brevolta
