#include "JuceStreamDocumentRequest.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace brevolta
{

namespace
{
using Clock = std::chrono::steady_clock;

// Small enough that the size bound and the deadline are looked at often.
constexpr int pieceBytes = 1024;

bool startsWithScheme (const juce::String& reference)
{
    const auto colon = reference.indexOfChar (':');

    return colon > 0 && juce::CharacterFunctions::isLetter (reference[0]) &&
           reference.substring (0, colon).containsOnly (
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
}

/** The address that a Location header leads to from the web address that sent
    it: a full address as it stands, "//host/..." on the same scheme, "/path"
    on the same host, "?query" on the same path, anything else beside the last
    "/" of the path. Dot segments are left to the server. */
juce::String resolveLocation (const juce::String& base, const juce::String& location)
{
    const auto reference = location.trim().upToFirstOccurrenceOf ("#", false, false);

    if (startsWithScheme (reference))
        return reference;

    const auto schemeEnd = base.indexOf ("://");
    const auto authorityEnd = base.indexOfAnyOf ("/?#", schemeEnd + 3);
    const auto origin = authorityEnd < 0 ? base : base.substring (0, authorityEnd);
    const auto pathAndQuery = authorityEnd < 0
                                  ? juce::String()
                                  : base.substring (authorityEnd).upToFirstOccurrenceOf ("#", false, false);
    auto path = pathAndQuery.upToFirstOccurrenceOf ("?", false, false);

    if (path.isEmpty())
        path = "/";

    if (reference.startsWith ("//"))
        return base.substring (0, schemeEnd + 1) + reference;

    if (reference.startsWithChar ('/'))
        return origin + reference;

    if (reference.isEmpty())
        return origin + pathAndQuery;

    if (reference.startsWithChar ('?'))
        return origin + path + reference;

    return origin + path.substring (0, path.lastIndexOfChar ('/') + 1) + reference;
}

/** What the reading thread shares with the threads that may end its request
    early: the cancelling one (through the cancellation's wake hook) and the
    deadline's. */
class RequestStopper
{
public:
    /** Cancels the stream being read and keeps any later one from starting. Any thread. */
    void stop()
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopLocked();
    }

    bool isStopped() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return stopped;
    }

    /** Stops the request when the deadline passes before end(); the deadline's thread. */
    void stopAt (Clock::time_point deadline)
    {
        std::unique_lock<std::mutex> guard (lock);

        if (!endChanged.wait_until (guard, deadline, [this] { return ended; }))
            stopLocked();
    }

    void end()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            ended = true;
        }

        endChanged.notify_all();
    }

    /** While one lives, stop() cancels this stream. isActive() is false when
        the request has been stopped already: the stream must not start. */
    class ScopedStream
    {
    public:
        ScopedStream (RequestStopper& stopperToUse, juce::WebInputStream& stream)
            : stopper (stopperToUse), active (stopper.setStream (&stream))
        {
        }

        ~ScopedStream() { stopper.setStream (nullptr); }

        bool isActive() const noexcept { return active; }

        JUCE_DECLARE_NON_COPYABLE (ScopedStream)

    private:
        RequestStopper& stopper;
        const bool active;
    };

private:
    bool setStream (juce::WebInputStream* streamToCancel)
    {
        const std::lock_guard<std::mutex> guard (lock);
        stream = stopped ? nullptr : streamToCancel;
        return stream != nullptr;
    }

    void stopLocked()
    {
        stopped = true;

        // The platform's cancel closes the connection under a blocked read.
        if (stream != nullptr)
            stream->cancel();
    }

    mutable std::mutex lock;
    std::condition_variable endChanged;
    juce::WebInputStream* stream = nullptr;
    bool stopped = false;
    bool ended = false;
};

/** Stops the request at its deadline even while a read blocks. Without a
    thread for it the checks between reads still bound the request, later by
    up to the platform's read time-out. */
class DeadlineWatch
{
public:
    DeadlineWatch (RequestStopper& stopperToUse, Clock::time_point deadline) : stopper (stopperToUse)
    {
        try
        {
            thread = std::thread ([this, deadline] { stopper.stopAt (deadline); });
        }
        catch (const std::system_error&)
        {
        }
    }

    ~DeadlineWatch()
    {
        stopper.end();

        if (thread.joinable())
            thread.join();
    }

    JUCE_DECLARE_NON_COPYABLE (DeadlineWatch)

private:
    RequestStopper& stopper;
    std::thread thread;
};
} // namespace

std::optional<juce::MemoryBlock> JuceStreamDocumentRequest::get (const juce::String& address,
                                                                 const DocumentRequestBounds& bounds,
                                                                 UpdateCheckCancellation& cancellation)
{
    if (!DocumentRequestBounds::mayAsk (address, address))
        return std::nullopt;

    const auto deadline = Clock::now() + std::chrono::milliseconds (bounds.deadlineMilliseconds);
    RequestStopper stopper;
    const UpdateCheckCancellation::ScopedWakeHook wakeHook (cancellation, [&stopper] { stopper.stop(); });

    if (!wakeHook.isActive())
        return std::nullopt;

    const DeadlineWatch deadlineWatch (stopper, deadline);
    const auto endedEarly = [&] { return stopper.isStopped() || Clock::now() >= deadline; };
    auto current = address;

    for (int redirects = 0;; ++redirects)
    {
        juce::WebInputStream stream (juce::URL::createWithoutParsing (current), false);
        stream.withConnectionTimeout (bounds.connectionTimeoutMilliseconds).withNumRedirectsToFollow (0);

        const RequestStopper::ScopedStream scopedStream (stopper, stream);

        if (!scopedStream.isActive() || !stream.connect (nullptr) || stream.isError() || endedEarly())
            return std::nullopt;

        const auto status = stream.getStatusCode();
        const auto location = stream.getResponseHeaders()["Location"];

        if (status >= 300 && status < 400 && location.isNotEmpty())
        {
            current = resolveLocation (current, location);

            if (redirects == bounds.maxRedirects || !DocumentRequestBounds::mayAsk (address, current))
                return std::nullopt;

            continue;
        }

        juce::MemoryBlock body;
        char piece[pieceBytes];

        for (;;)
        {
            const auto count = stream.read (piece, pieceBytes);

            if (endedEarly())
                return std::nullopt;

            if (count <= 0)
                break;

            if ((size_t)count > bounds.maxBodyBytes - body.getSize())
                return std::nullopt;

            body.append (piece, (size_t)count);
        }

        // Over libcurl a transfer that broke off ends the reads as an error.
        if (stream.isError())
            return std::nullopt;

        return body;
    }
}

} // namespace brevolta
