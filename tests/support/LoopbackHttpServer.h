#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brevolta
{

/** A small HTTP/1.1 server on this machine's loopback address, for tests
    that must make real requests without anything leaving the machine.

    It listens on 127.0.0.1 on a port the system picks, answers each path
    with the response a test scripted for it, and serves every connection on
    a thread of its own, so a silent or trickling connection holds up
    nothing else. Each answer ends its connection (no keep-alive). A path
    without a scripted response gets 404 with a short text body.

    @code
    LoopbackHttpServer server;
    server.serve ("/version/quorvane_brevolta.xml", LoopbackHttpServer::Response::ok (document));
    // http://127.0.0.1:<port>/version/quorvane_brevolta.xml
    const auto address = server.getUrl ("/version/quorvane_brevolta.xml");
    @endcode

    serve() may be called at any time, also while requests are served. The
    destructor closes the listener and every open connection, silent and
    trickling ones included, and returns within a few tens of milliseconds.
*/
class LoopbackHttpServer
{
public:
    /** What the server does with a request for one path. */
    class Response
    {
    public:
        /** 200 with this body and its Content-Length. */
        static Response ok (const juce::String& body);

        /** 200 with these bytes as the body, as they are (NUL bytes too). */
        static Response ok (const juce::MemoryBlock& body);

        /** Any status (404, 500, ...) with this body. */
        static Response withStatus (int statusCode, const juce::String& body);

        /** 302 with a Location header (an absolute address or a path). */
        static Response redirect (const juce::String& location);

        /** Reads the request and never answers; the connection stays open
            until the client closes it or the server goes. */
        static Response silent();

        /** Sends a 200 header without a length at once, then one blank of
            body every so many milliseconds, without end, until the client
            closes the connection or the server goes. */
        static Response trickle (int millisecondsPerByte);

    private:
        enum class Kind
        {
            complete,
            silent,
            trickle
        };

        Kind kind = Kind::complete;
        juce::MemoryBlock bytes;
        int millisecondsPerByte = 0;

        friend class LoopbackHttpServer;
    };

    /** Starts listening at once; see isListening(). */
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

    void serve (const juce::String& path, Response response);

    /** False only when no port could be had (getPort() is then 0). */
    bool isListening() const noexcept { return port > 0; }

    int getPort() const noexcept { return port; }

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::String getUrl (const juce::String& path) const;

    /** The paths of all requests received so far, in order. */
    juce::StringArray getRequestedPaths() const;

    /** How many requests have been received so far. */
    int getNumRequests() const;

    /** How many connections are open now (silent and trickling ones stay
        open until the client gives up). */
    int getNumOpenConnections() const noexcept { return openConnections; }

private:
    void acceptConnections();
    void serveConnection (std::shared_ptr<juce::StreamingSocket> connection);
    bool readRequestPath (juce::StreamingSocket& connection, juce::String& path);
    bool sendAll (juce::StreamingSocket& connection, const void* data, size_t size);
    Response responseFor (const juce::String& path) const;

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> openConnections{0};

    mutable std::mutex lock;
    std::map<juce::String, Response> responses;
    juce::StringArray requestedPaths;
    std::vector<std::thread> connectionThreads;

    std::thread acceptThread;
};

} // namespace brevolta
