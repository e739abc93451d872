#pragma once

#include <string>

namespace brevolta
{

/** A C library locale whose decimal separator is a comma, as a host process
    in Germany may set one: the number texts of the editor must not follow
    it. When the system has no such locale compiled, one is compiled from the
    system's locale sources into a private folder (removed at exit).

    Message thread only (setlocale affects the whole process). */
class CommaLocale
{
public:
    /** The locale's name, or empty when none can be had. */
    static const std::string& name();

    /** Switches LC_NUMERIC to the comma locale for its lifetime, back to "C"
        after. isActive() is false (and nothing changes) when there is no
        such locale; the test should then skip. */
    class Scope
    {
    public:
        Scope();
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        bool isActive() const noexcept { return active; }

    private:
        bool active = false;
    };
};

} // namespace brevolta
