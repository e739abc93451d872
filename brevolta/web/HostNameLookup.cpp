#include "HostNameLookup.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <optional>

namespace brevolta
{

namespace
{
void initialiseLibraryOnce()
{
    // c-ares's global set-up is not safe to run on two threads at once; it is
    // never undone, since another check may still use the library.
    static std::once_flag once;
    std::call_once (once, [] { ares_library_init (ARES_LIB_INIT_ALL); });
}

/** The name servers that a test stands in for the system's. */
struct GivenNameServers
{
    juce::String servers;
    int answerTimeoutMilliseconds;
    int attempts;
};

std::mutex givenNameServersLock;
std::optional<GivenNameServers> givenNameServers;

std::optional<GivenNameServers> getGivenNameServers()
{
    const std::lock_guard<std::mutex> lock (givenNameServersLock);
    return givenNameServers;
}

/** A channel that asks the system's name servers, or those a test gave;
    nullptr when c-ares cannot make one. */
ares_channel makeChannel()
{
    ares_channel channel = nullptr;
    const auto given = getGivenNameServers();

    if (!given.has_value())
        return ares_init (&channel) == ARES_SUCCESS ? channel : nullptr;

    ares_options options{};
    options.timeout = given->answerTimeoutMilliseconds;
    options.tries = given->attempts;

    if (ares_init_options (&channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS)
        return nullptr;

    if (ares_set_servers_ports_csv (channel, given->servers.toRawUTF8()) != ARES_SUCCESS)
    {
        ares_destroy (channel);
        return nullptr;
    }

    return channel;
}

juce::String addressText (const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};

    if (address->sa_family == AF_INET)
    {
        const auto* v4 = reinterpret_cast<const sockaddr_in*> (address);
        if (inet_ntop (AF_INET, &v4->sin_addr, text, sizeof (text)) != nullptr)
            return text;
    }
    else if (address->sa_family == AF_INET6)
    {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*> (address);
        if (inet_ntop (AF_INET6, &v6->sin6_addr, text, sizeof (text)) != nullptr)
            return "[" + juce::String (text) + "]";
    }

    return {};
}
} // namespace

HostNameLookup::HostNameLookup (const juce::String& hostName)
{
    initialiseLibraryOnce();

    channel = makeChannel();

    if (channel == nullptr)
    {
        done = true;
        return;
    }

    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;

    // An address or a name from the hosts file ends the lookup within this call.
    ares_getaddrinfo (channel, hostName.toRawUTF8(), nullptr, &hints, lookupEnded, this);
}

HostNameLookup::~HostNameLookup()
{
    // Closes the lookup's sockets; its callback runs once more, for the
    // abandoned query, while this object is still whole.
    if (channel != nullptr)
        ares_destroy (channel);
}

void HostNameLookup::lookupEnded (void* lookupToTell, int status, int, ares_addrinfo* result)
{
    auto& lookup = *static_cast<HostNameLookup*> (lookupToTell);
    lookup.done = true;

    if (status == ARES_SUCCESS && result != nullptr)
        for (const auto* node = result->nodes; node != nullptr; node = node->ai_next)
            if (node->ai_addr != nullptr)
                lookup.addresses.addIfNotAlreadyThere (addressText (node->ai_addr));

    lookup.addresses.removeEmptyStrings();

    if (result != nullptr)
        ares_freeaddrinfo (result);
}

std::vector<HostNameLookup::WaitSocket> HostNameLookup::getWaitSockets() const
{
    std::vector<WaitSocket> sockets;

    if (channel == nullptr || done)
        return sockets;

    ares_socket_t descriptors[ARES_GETSOCK_MAXNUM];
    const auto bits = ares_getsock (channel, descriptors, ARES_GETSOCK_MAXNUM);

    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i)
    {
        const bool reading = ARES_GETSOCK_READABLE (bits, i) != 0;
        const bool writing = ARES_GETSOCK_WRITABLE (bits, i) != 0;

        if (reading || writing)
            sockets.push_back ({descriptors[i], reading, writing});
    }

    return sockets;
}

int HostNameLookup::getMillisecondsToWait (int bound) const
{
    if (channel == nullptr || done)
        return 0;

    timeval maximum{bound / 1000, (bound % 1000) * 1000};
    timeval remaining{};
    const auto* due = ares_timeout (channel, &maximum, &remaining);
    const auto milliseconds = (int)(due->tv_sec * 1000 + (due->tv_usec + 999) / 1000);
    return juce::jlimit (0, bound, milliseconds);
}

void HostNameLookup::process (const std::vector<WaitSocket>& readySockets)
{
    if (channel == nullptr || done)
        return;

    for (const auto& socket : readySockets)
        ares_process_fd (channel, socket.forReading ? socket.descriptor : ARES_SOCKET_BAD,
                         socket.forWriting ? socket.descriptor : ARES_SOCKET_BAD);

    // Runs the time-outs that are due: a query retried or given up.
    ares_process_fd (channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

HostNameLookup::ScopedNameServers::ScopedNameServers (const juce::String& servers, int answerTimeoutMilliseconds,
                                                     int attempts)
{
    const std::lock_guard<std::mutex> lock (givenNameServersLock);
    givenNameServers = GivenNameServers{servers, answerTimeoutMilliseconds, attempts};
}

HostNameLookup::ScopedNameServers::~ScopedNameServers()
{
    const std::lock_guard<std::mutex> lock (givenNameServersLock);
    givenNameServers.reset();
}

} // namespace brevolta
