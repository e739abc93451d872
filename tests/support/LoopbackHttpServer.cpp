#include "LoopbackHttpServer.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace brevolta
{

namespace
{
// How long the server's threads wait on a socket before looking whether the
// server is going: bounds how long the destructor takes.
constexpr int pollMilliseconds = 10;

// Codes not listed get the generic phrase "Status".
juce::String reasonPhrase (int statusCode)
{
    switch (statusCode)
    {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The server's name comes first, as real servers send it (or the date).
// Over libcurl JUCE's URL stream (7.0.5) loses a response's first header
// line, and a client that follows redirects through it must still find the
// Location.
juce::String statusLineAndServer (int statusCode)
{
    return "HTTP/1.1 " + juce::String (statusCode) + " " + reasonPhrase (statusCode) +
           "\r\nServer: LoopbackHttpServer\r\n";
}

// Content-Length comes from the body size, and Connection: close tells the client that the server
// closes after this one response.
juce::MemoryBlock makeMessage (int statusCode, const juce::String& extraHeaders, const void* body, size_t bodySize)
{
    const auto head = statusLineAndServer (statusCode) + extraHeaders +
                      "Content-Length: " + juce::String ((juce::int64)bodySize) +
                      "\r\nConnection: close\r\n\r\n";

    juce::MemoryBlock message (head.toRawUTF8(), head.getNumBytesAsUTF8());
    message.append (body, bodySize);
    return message;
}

juce::MemoryBlock makeMessage (int statusCode, const juce::String& extraHeaders, const juce::String& body)
{
    return makeMessage (statusCode, extraHeaders, body.toRawUTF8(), body.getNumBytesAsUTF8());
}
} // namespace

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok (const juce::String& body)
{
    Response response;
    response.bytes = makeMessage (200, "Content-Type: text/xml; charset=utf-8\r\n", body);
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::ok (const juce::MemoryBlock& body)
{
    Response response;
    response.bytes = makeMessage (200, "Content-Type: text/xml; charset=utf-8\r\n", body.getData(), body.getSize());
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::withStatus (int statusCode,
                                                                       const juce::String& body)
{
    Response response;
    response.bytes = makeMessage (statusCode, "Content-Type: text/html; charset=utf-8\r\n", body);
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::redirect (const juce::String& location)
{
    Response response;
    // An empty body, so Content-Length is 0 and only the Location header matters.
    response.bytes = makeMessage (302, "Location: " + location + "\r\n", {});
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::silent()
{
    Response response;
    response.kind = Kind::silent;
    return response;
}

LoopbackHttpServer::Response LoopbackHttpServer::Response::trickle (int millisecondsPerByte)
{
    Response response;
    response.kind = Kind::trickle;
    // Clamped so that 0 or a negative rate becomes 1 ms per byte.
    response.millisecondsPerByte = juce::jmax (1, millisecondsPerByte);

    // No Content-Length, so the client cannot know where the body ends; it goes on until the
    // server stops or the client hangs up.
    const auto head = statusLineAndServer (200) + "Content-Type: text/xml\r\nConnection: close\r\n\r\n";
    response.bytes = juce::MemoryBlock (head.toRawUTF8(), head.getNumBytesAsUTF8());
    return response;
}

//==============================================================================
LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 lets the system choose a free port; jmax keeps a negative bound port from being
    // stored.
    if (listener.createListener (0, "127.0.0.1"))
        port = juce::jmax (0, listener.getBoundPort());

    // Without a positive port no accept thread starts and no request is ever served.
    if (port > 0)
        acceptThread = std::thread ([this] { acceptConnections(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Set first, so each polling loop ends within about one poll interval.
    stopping = true;

    if (acceptThread.joinable())
        acceptThread.join();

    // No thread is added once the accepting thread has gone.
    for (auto& thread : connectionThreads)
        thread.join();

    // The listener closes last, once no thread is waiting on it.
    listener.close();
}

void LoopbackHttpServer::serve (const juce::String& path, Response response)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A later serve for the same path replaces the earlier response; this is under the lock, so it
    // may be called while clients are connected.
    responses.insert_or_assign (path, std::move (response));
}

juce::String LoopbackHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::StringArray LoopbackHttpServer::getRequestedPaths() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requestedPaths;
}

int LoopbackHttpServer::getNumRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requestedPaths.size();
}

LoopbackHttpServer::Response LoopbackHttpServer::responseFor (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Matches the whole request target exactly, including any query string.
    const auto found = responses.find (path);

    if (found != responses.end())
        return found->second;

    // Returns a copy, so the sending happens outside the lock.
    return Response::withStatus (404, "<html><body>Not found</body></html>");
}

//==============================================================================
void LoopbackHttpServer::acceptConnections()
{
    while (!stopping)
    {
        // 1 means a connection is waiting, 0 a timeout and negative an error; after an error it
        // sleeps so the loop does not spin.
        const auto ready = listener.waitUntilReady (true, pollMilliseconds);

        if (ready < 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pollMilliseconds));

        if (ready != 1)
            continue;

        // The shared_ptr lets the connection's thread own the socket after this iteration ends.
        std::shared_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

        if (connection == nullptr)
            continue;

        // Under the lock like the other shared state, while the thread is created and added.
        const std::lock_guard<std::mutex> guard (lock);
        connectionThreads.emplace_back ([this, connection] { serveConnection (connection); });
    }
}

void LoopbackHttpServer::serveConnection (std::shared_ptr<juce::StreamingSocket> connection)
{
    // Counts connections being served; it is lowered only after the socket is closed.
    ++openConnections;
    juce::String path;

    // The path is recorded only when a whole request head arrived; otherwise the socket is closed
    // without a reply.
    if (readRequestPath (*connection, path))
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            requestedPaths.add (path);
        }

        const auto response = responseFor (path);

        switch (response.kind)
        {
        case Response::Kind::complete:
            sendAll (*connection, response.bytes.getData(), response.bytes.getSize());
            break;

        case Response::Kind::silent:
            // Wait for the client to give up (a read of nothing) or the server to go.
            while (!stopping)
            {
                if (connection->waitUntilReady (true, pollMilliseconds) == 1)
                {
                    char ignored[256];
                    // MSG_DONTWAIT returns at once; data is discarded, 0 means the client closed,
                    // and any error other than EAGAIN also ends the wait.
                    const auto received =
                        ::recv (connection->getRawSocketHandle(), ignored, sizeof (ignored), MSG_DONTWAIT);

                    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        break;
                }
            }
            break;

        case Response::Kind::trickle:
            if (sendAll (*connection, response.bytes.getData(), response.bytes.getSize()))
            {
                using Clock = std::chrono::steady_clock;
                auto next = Clock::now();

                while (!stopping)
                {
                    // Each deadline is advanced from the last one, not from now, so time spent
                    // sending adds no drift: at 5 ms per byte the bytes are due at 5, 10 and 15
                    // ms.
                    next += std::chrono::milliseconds (response.millisecondsPerByte);

                    while (!stopping && Clock::now() < next)
                        std::this_thread::sleep_for (std::min (
                            std::chrono::duration_cast<std::chrono::milliseconds> (next - Clock::now()),
                            std::chrono::milliseconds (pollMilliseconds)));

                    const char blank = ' ';

                    if (stopping || !sendAll (*connection, &blank, 1))
                        break;
                }
            }
            break;
        }
    }

    connection->close();
    --openConnections;
}

bool LoopbackHttpServer::readRequestPath (juce::StreamingSocket& connection, juce::String& path)
{
    juce::MemoryBlock received;

    // Reading stops once 65536 bytes have arrived without a blank line, and the method then
    // returns false.
    while (!stopping && received.getSize() < 65536)
    {
        const auto ready = connection.waitUntilReady (true, pollMilliseconds);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        char buffer[1024];
        const auto count = ::recv (connection.getRawSocketHandle(), buffer, sizeof (buffer), MSG_DONTWAIT);

        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;

        if (count > 0)
            received.append (buffer, (size_t)count);

        // The whole buffer is checked again after each read for the blank line that ends the head.
        const auto text = received.toString();

        if (text.contains ("\r\n\r\n"))
        {
            // "GET /path HTTP/1.1"
            const auto requestLine = text.upToFirstOccurrenceOf ("\r\n", false, false);
            // For example, "GET /feed.xml HTTP/1.1" yields "/feed.xml".
            path = requestLine.fromFirstOccurrenceOf (" ", false, false)
                       .upToFirstOccurrenceOf (" ", false, false);
            return true;
        }
    }

    return false;
}

bool LoopbackHttpServer::sendAll (juce::StreamingSocket& connection, const void* data, size_t size)
{
    auto* next = static_cast<const char*> (data);

    // When stopping interrupts a partial send, the remaining size makes the method return false.
    while (size > 0 && !stopping)
    {
        // MSG_NOSIGNAL: a client that has hung up must not raise SIGPIPE in the test program.
        const auto sent = ::send (connection.getRawSocketHandle(), next, size, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (sent > 0)
        {
            next += sent;
            size -= (size_t)sent;
        }
        else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // The socket's buffer is full: wait up to one poll interval for it to become writable,
            // then try again.
            if (connection.waitUntilReady (false, pollMilliseconds) < 0)
                return false;
        }
        else
        {
            // A send of zero bytes or any other error ends the send.
            return false;
        }
    }

    return size == 0;
}

} // namespace brevolta
