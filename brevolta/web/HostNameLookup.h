#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// c-ares's types, named here without including c-ares; they belong to the
// global namespace.
struct ares_addrinfo;
struct ares_channeldata;

namespace brevolta
{

/** Looks a host name up in the name service (the hosts file, then DNS, as
    the system's resolver configuration says) without a thread of its own, so
    that it can be dropped at any moment and leaves nothing running behind.

    libcurl's own resolver runs each lookup on a thread and joins it when its
    transfer goes, which holds the caller for as long as a silent name server
    makes the system's resolver wait (its time-out times its attempts:
    seconds to minutes). This one goes through c-ares on the caller's thread:
    the caller waits on the sockets it names, for at most the time it names,
    and calls process() after each wait; destroying it abandons the lookup at
    once. An IP address given as the name is its own result.

    One thread at a time; it allocates.
*/
class HostNameLookup
{
public:
    /** A socket the lookup waits on, and for what. */
    struct WaitSocket
    {
        int descriptor;
        bool forReading;
        bool forWriting;
    };

    /** Starts looking the name up; an IP address is done at once. */
    explicit HostNameLookup (const juce::String& hostName);
    ~HostNameLookup();

    bool isDone() const noexcept { return done; }

    /** The addresses found, IPv6 ones in brackets ("[::1]"), in the order to
        try; empty when the name is unknown or the lookup failed. Once done. */
    const juce::StringArray& getAddresses() const noexcept { return addresses; }

    /** The sockets to wait on before the next process(). */
    std::vector<WaitSocket> getWaitSockets() const;

    /** How long to wait at most before the next process(), for the lookup's
        own time-outs and retries; at most the given bound. */
    int getMillisecondsToWait (int bound) const;

    /** Reads and sends what the sockets allow and runs the lookup's due
        time-outs. Give the sockets that the wait found ready (any others are
        ignored). */
    void process (const std::vector<WaitSocket>& readySockets);

    HostNameLookup (const HostNameLookup&) = delete;
    HostNameLookup& operator= (const HostNameLookup&) = delete;

    /** Tests only: while one lives, lookups ask the given name servers, a
        comma-separated list of addresses with ports ("127.0.0.1:5300"), in
        place of those of the system's resolver configuration, and wait for
        each answer and retry as told, so that a test can stand a name server
        of its own on the loopback address. */
    class ScopedNameServers
    {
    public:
        ScopedNameServers (const juce::String& servers, int answerTimeoutMilliseconds, int attempts);
        ~ScopedNameServers();

        ScopedNameServers (const ScopedNameServers&) = delete;
        ScopedNameServers& operator= (const ScopedNameServers&) = delete;
    };

private:
    static void lookupEnded (void* lookup, int status, int timeouts, struct ares_addrinfo* result);

    struct ares_channeldata* channel = nullptr;
    bool done = false;
    juce::StringArray addresses;
};

} // namespace brevolta
