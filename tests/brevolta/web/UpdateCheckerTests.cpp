// The update check against a version document served on this machine's
// loopback address: what each document yields, how versions compare, the
// processor's flags after a check, and a check that must end at once when the
// editor closes over a server that does not answer. The requests run over
// this platform's transport and over JUCE's URL stream, the one the other
// platforms use, and must behave alike. Nothing here asks any address but
// 127.0.0.1.

#include "DocumentRequestBounds.h"
#include "HostNameLookup.h"
#include "LoopbackHttpServer.h"
#include "QvBrevoltaAudioProcessor.h"
#include "UpdateCheckThread.h"
#include "UpdateChecker.h"
#include "VersionDocumentRequest.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace brevolta;

namespace
{
// Path under which each fixture test serves the document and builds the request address.
const juce::String documentPath = "/version/quorvane_brevolta.xml";
// Root element name a document must carry; another root gives -2 in the table below.
const juce::String productKey = "quorvane_brevolta";
// Installed version every check compares against: "1.0.3" and "1.0.10" are newer, "1.0.2" equal.
const juce::String currentVersion = "1.0.2";
// Value fetch must write to downloadUrl on success; on any failure that output stays "untouched".
const juce::String downloadAddress = "https://quorvane.invalid/download/brevolta";

using Response = LoopbackHttpServer::Response;
using Clock = std::chrono::steady_clock;

juce::String makeDocument (const juce::String& version)
{
    // The version text is inserted verbatim, so blanks and line breaks in it reach the parser and
    // the version output.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvane_brevolta>\n  <version>" + version +
           "</version>\n  <download_url>" + downloadAddress + "</download_url>\n</quorvane_brevolta>\n";
}

/** As deep as the size bound lets a document be: about 21 000 open elements. */
juce::String makeDeepDocument()
{
    const juce::String root = "<quorvane_brevolta>";
    // Fills the bound less the root's length with "<a>", and the division by 3 drops any
    // remainder, so the body never exceeds the bound: with the 64 KiB the size test names, 65 536
    // - 19 = 65 517 bytes give 21 839 unclosed elements.
    return root + juce::String::repeatedString ("<a>", (int)(UpdateChecker::maxDocumentBytes - (size_t)root.length()) / 3);
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // Polls every 2 ms; returns false as soon as the deadline has passed with the condition still
    // false, without testing it once more.
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMilliseconds);

    while (!condition())
    {
        if (Clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

int countThreadsOfThisProcess()
{
    int count = 0;

    // On Linux each entry of /proc/self/task is one thread of this process; tests compare counts
    // before and after a check to see that it left no thread.
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        juce::ignoreUnused (entry);
        ++count;
    }

    return count;
}

/** A check's result handler that sets the processor's flags, as the
    processor's own check does. */
UpdateCheckResultHandler reportingTo (QvBrevoltaAudioProcessor& processor)
{
    // The processor is captured by reference, so the handler must not run after it is destroyed;
    // each test runs the checker to completion while its processor is in scope.
    return [&processor] (bool newerVersionExists) { processor.setUpdateCheckResult (newerVersionExists); };
}

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

enum class Transport
{
    thisPlatforms,
    juceUrlStream
};

class UpdateCheckTest : public ::testing::TestWithParam<Transport>
{
protected:
    void SetUp() override
    {
        // While engaged, requests go through JUCE's stream for the whole test; for the other
        // parameter the platform transport is used.
        if (GetParam() == Transport::juceUrlStream)
            juceStreamOnly.emplace();

        // Every fixture test needs the loopback server, so a failed listen ends the test before
        // any request.
        ASSERT_TRUE (server.isListening());
    }

    /** fetchVersionInfo on the document path, with the outputs preset so that
        a failure shows whether it touched them. */
    int fetch (const juce::String& address, juce::String& version, juce::String& downloadUrl)
    {
        // Preset outputs let each case tell an output left alone from one cleared or partly
        // written on failure.
        version = "untouched";
        downloadUrl = "untouched";
        // Built with the same address it is then asked for, and with no result handler, since only
        // fetchVersionInfo's return and outputs are examined.
        UpdateChecker checker (address, productKey, currentVersion, nullptr);
        return checker.fetchVersionInfo (address, productKey, version, downloadUrl);
    }

    int fetchDocument (juce::String& version, juce::String& downloadUrl)
    {
        return fetch (server.getUrl (documentPath), version, downloadUrl);
    }

    std::optional<VersionDocumentRequest::ScopedJuceStreamTransport> juceStreamOnly;
    LoopbackHttpServer server;
};

std::string transportName (const ::testing::TestParamInfo<Transport>& transport)
{
    // Gives the two instantiations readable names in test output instead of indices.
    return transport.param == Transport::thisPlatforms ? "ThisPlatforms" : "JuceUrlStream";
}

INSTANTIATE_TEST_SUITE_P (Transports, UpdateCheckTest,
                          ::testing::Values (Transport::thisPlatforms, Transport::juceUrlStream),
                          transportName);
} // namespace

//==============================================================================
namespace
{
juce::MemoryBlock bytesOf (const std::string& bytes)
{
    // Copies by size, so embedded NUL bytes and a byte-order mark reach the server as they are.
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

/** About 16 000 levels of nesting hidden in a trick, as many as 64 KiB holds. */
juce::String hidden (const juce::String& piece)
{
    // Repeats the piece 16 000 times or as many times as fit in 60 000 characters, whichever is
    // fewer: "<b>" (3) gives 16 000 copies, "<a'>" (4) 15 000, "<a<?/>?>>" (9) 6 666.
    return juce::String::repeatedString (piece, juce::jmin (16000, 60000 / piece.length()));
}
} // namespace

TEST_P (UpdateCheckTest, EachKindOfDocumentGivesItsResult)
{
    const juce::String root = "<quorvane_brevolta>";
    const auto children = "<version>1.0.3</version><download_url>" + downloadAddress + "</download_url>";
    // A one-character std::string holding NUL; a literal "\0" in a concatenation would end the
    // text there.
    const std::string nul (1, '\0');

    // 9.9.9 is newer than currentVersion, so only the missing download_url (the child is named
    // download) decides the -4 result.
    const juce::String newerButNoDownload =
        "<quorvane_brevolta><version>9.9.9</version><download>x</download></quorvane_brevolta>";

    // Result codes as the table uses them: 0 read; -1 no usable document (no XML, nesting too
    // deep, too long, NUL before the needed children, entity loop); -2 another root name, compared
    // case-sensitively; -3 no version directly under the root; -4 a newer version with no download
    // address. Child names match in any case, and the version text keeps blanks and joins text
    // split by elements, comments and CDATA.
    const struct
    {
        const char* name;
        Response response;
        int result;
        juce::String version;
    } cases[] = {
        {"a complete document", Response::ok (makeDocument ("1.0.3")), 0, "1.0.3"},
        {"child names in other cases",
         Response::ok ("<quorvane_brevolta><VERSION>1.0.3</VERSION><Download_URL>" + downloadAddress +
                       "</Download_URL></quorvane_brevolta>"),
         0, "1.0.3"},
        {"blanks and line breaks around the version", Response::ok (makeDocument ("\n    1.0.3\n  ")), 0,
         "\n    1.0.3\n  "},
        {"a document under an error status", Response::withStatus (500, makeDocument ("1.0.3")), 0, "1.0.3"},
        {"plain text", Response::ok ("404 page not found"), -1, "untouched"},
        {"an HTML page that is no XML",
         Response::withStatus (404, "<html><body><p>Not found<br></body></html>"), -1, "untouched"},
        {"an HTML page with a doctype",
         Response::withStatus (404, "<!DOCTYPE html>\n<html><body>Not found</body></html>"), -1, "untouched"},
        {"an empty body", Response::ok (""), -1, "untouched"},
        {"a document whose DTD declares an entity that refers to itself",
         Response::ok (
             "<!DOCTYPE quorvane_brevolta [<!ENTITY loop \"1&loop;\">]><quorvane_brevolta><version>&loop;"
             "</version><download_url>x</download_url></quorvane_brevolta>"),
         -1, "untouched"},
        {"the root name in capitals",
         Response::ok ("<QUORVANE_BREVOLTA><version>1.0.3</version><download_url>x</download_url>"
                       "</QUORVANE_BREVOLTA>"),
         -2, "untouched"},
        {"another product's document",
         Response::ok (
             "<quorvane_other><version>1.0.3</version><download_url>x</download_url></quorvane_other>"),
         -2, "untouched"},
        {"no version", Response::ok ("<quorvane_brevolta><download_url>x</download_url></quorvane_brevolta>"),
         -3, "untouched"},
        {"a version only below another child",
         Response::ok ("<quorvane_brevolta><latest><version>1.0.3</version></latest><download_url>x"
                       "</download_url></quorvane_brevolta>"),
         -3, "untouched"},
        {"a newer version but no download address", Response::ok (newerButNoDownload), -4, "untouched"},
        {"a version nested deeper than a version document is",
         Response::ok ("<quorvane_brevolta>" + juce::String::repeatedString ("<a>", 100) + "<version>1.0.3</version>" +
                       juce::String::repeatedString ("</a>", 100) +
                       "<download_url>x</download_url></quorvane_brevolta>"),
         -1, "untouched"},
        {"sixty-four kibibytes of open elements", Response::ok (makeDeepDocument()), -1, "untouched"},

        // Documents that hung, crashed or over-read JUCE's parser, or got
        // nesting past the check that stood in front of it.
        {"an instruction inside the root element", Response::ok (root + "<?x?>y" + children + "</quorvane_brevolta>"),
         0, "1.0.3"},
        {"an instruction inside the version", Response::ok (root + "<version>1.<?x?>0.3</version><download_url>" +
                                                             downloadAddress + "</download_url></quorvane_brevolta>"),
         0, "1.0.3"},
        {"a quote inside a tag", Response::ok (root + "<a \"" + hidden ("<b>")), -1, "untouched"},
        {"an apostrophe inside a tag", Response::ok (root + hidden ("<a'>")), -1, "untouched"},
        {"an instruction inside a tag", Response::ok (root + hidden ("<a<?/>?>>")), -1, "untouched"},
        {"a comment inside a tag", Response::ok (root + hidden ("<a <!--/>-->>")), -1, "untouched"},
        {"a comment before a tag's name", Response::ok (root + hidden ("<<!--/>-->a>")), -1, "untouched"},
        {"an ampersand before a comment", Response::ok (root + "&<!--;" + hidden ("<b>") + "-->"), -1, "untouched"},
        {"an ampersand before an instruction", Response::ok (root + "&<?;" + hidden ("<b>") + "?>"), -1, "untouched"},
        {"an ampersand inside an attribute", Response::ok ("<quorvane_brevolta x=\"&\";\">" + hidden ("<b>")), -1,
         "untouched"},
        {"text ending inside a character reference", Response::ok (root + children + "&#x"), -1, "untouched"},
        {"an attribute ending inside a character reference", Response::ok ("<quorvane_brevolta x=\"&#x"), -1,
         "untouched"},
        {"nothing but a UTF-8 byte-order mark", Response::ok (bytesOf ("\xef\xbb\xbf")), -1, "untouched"},
        {"a byte-order mark before a document", Response::ok (bytesOf ("\xef\xbb\xbf" + makeDocument ("1.0.3").toStdString())),
         0, "1.0.3"},
        {"a whole document before a NUL byte",
         Response::ok (bytesOf (makeDocument ("1.0.3").toStdString() + nul + "<junk")), 0, "1.0.3"},
        {"the version only after a NUL byte",
         Response::ok (bytesOf (root.toStdString() + "&#x" + nul + children.toStdString() + "</quorvane_brevolta>")), -1,
         "untouched"},
        {"text after the root element", Response::ok (makeDocument ("1.0.3") + "<junk"), 0, "1.0.3"},
        {"version text split by elements, comments and CDATA",
         Response::ok (root + "<Version> 1<b>.0</b><!-- x -->.<![CDATA[3]]> </Version><download_url>" + downloadAddress +
                       "</download_url></quorvane_brevolta>"),
         0, " 1.0.3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case replaces the response on the same path of the fixture's one server before the
        // fetch.
        server.serve (documentPath, c.response);

        juce::String version, downloadUrl;
        EXPECT_EQ (fetchDocument (version, downloadUrl), c.result);
        EXPECT_EQ (version, c.version);
        // The download output is written only on success, so every failing code must leave it as
        // preset.
        EXPECT_EQ (downloadUrl, c.result == 0 ? downloadAddress : juce::String ("untouched"));
    }
}

TEST_P (UpdateCheckTest, NoServerAndAnEmptyAddressBothGiveMinusOne)
{
    juce::String closedAddress;
    {
        LoopbackHttpServer gone;
        // The server is destroyed at the end of this block, so its address no longer has a
        // listener.
        closedAddress = gone.getUrl (documentPath);
    }

    juce::String version, downloadUrl;
    EXPECT_EQ (fetch (closedAddress, version, downloadUrl), -1);
    // An empty address gives the same -1 as an unreachable one.
    EXPECT_EQ (fetch ({}, version, downloadUrl), -1);
    EXPECT_EQ (version, "untouched");
}

TEST_P (UpdateCheckTest, RedirectsAreFollowedUpToFive)
{
    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));

    // Each form a Location takes: a full address, a path beside the current
    // one, a query on the same path, an address on the same scheme, a path.
    const auto port = juce::String (server.getPort());
    // The first hop is a full address with scheme, host and port.
    server.serve ("/five/1", Response::redirect (server.getUrl ("/five/2")));
    // A relative Location resolved against /five/2 replaces its last segment, giving /five/3.
    server.serve ("/five/2", Response::redirect ("3"));
    // A query-only Location keeps the path, giving /five/3?4, which the server serves as its own
    // entry.
    server.serve ("/five/3", Response::redirect ("?4"));
    // A scheme-relative Location keeps the current scheme and takes host and port from the value.
    server.serve ("/five/3?4", Response::redirect ("//127.0.0.1:" + port + "/five/5"));
    // The fifth redirect lands on the document, so a chain of exactly five redirects still
    // succeeds.
    server.serve ("/five/5", Response::redirect (documentPath));

    juce::String version, downloadUrl;
    EXPECT_EQ (fetch (server.getUrl ("/five/1"), version, downloadUrl), 0);
    EXPECT_EQ (version, "1.0.3");
    // The request log shows every hop was actually sent, in order and with the query.
    EXPECT_EQ (server.getRequestedPaths().joinIntoString (" "),
               "/five/1 /five/2 /five/3 /five/3?4 /five/5 " + documentPath);

    // Six redirects: /six/1 to /six/5 each point to the next and /six/6 to the document, one hop
    // past the limit.
    for (int i = 1; i <= 6; ++i)
        server.serve ("/six/" + juce::String (i),
                      Response::redirect (i < 6 ? "/six/" + juce::String (i + 1) : documentPath));

    const auto requestsBefore = server.getNumRequests();
    EXPECT_EQ (fetch (server.getUrl ("/six/1"), version, downloadUrl), -1);

    auto requested = server.getRequestedPaths();
    // Drops the first fetch's requests so only this fetch's paths are compared; the document path
    // must not appear, since the sixth redirect is not followed.
    requested.removeRange (0, requestsBefore);
    EXPECT_EQ (requested.joinIntoString (" "), "/six/1 /six/2 /six/3 /six/4 /six/5 /six/6");
}

TEST_P (UpdateCheckTest, OnlyWebAddressesAreAskedFirstOrAfterARedirect)
{
    // A version document on this machine's disk, that a request which reads
    // files would take.
    const juce::TemporaryFile file (".xml");
    ASSERT_TRUE (file.getFile().replaceWithText (makeDocument ("1.0.3")));
    // A file: address for the temporary file; the assert makes sure the redirect below really
    // points at the disk.
    const auto fileAddress = juce::URL (file.getFile()).toString (false);
    ASSERT_TRUE (fileAddress.startsWith ("file:")) << fileAddress;
    server.serve ("/to-file", Response::redirect (fileAddress));

    juce::String version, downloadUrl;
    // Asked directly, a file address fails like an unreachable one.
    EXPECT_EQ (fetch (fileAddress, version, downloadUrl), -1);
    EXPECT_EQ (fetch (server.getUrl ("/to-file"), version, downloadUrl), -1);
    EXPECT_EQ (version, "untouched");
    // Only the redirecting path reached the server, and version is still untouched, so the file
    // was not read either way.
    EXPECT_EQ (server.getRequestedPaths().joinIntoString (" "), "/to-file");
}

TEST_P (UpdateCheckTest, ADocumentOfSixtyFourKibibytesIsReadAndALongerOneIsNot)
{
    const auto document = makeDocument ("1.0.3");
    const auto padded = [&] (size_t size)
    { return document + juce::String::repeatedString (" ", (int)(size - (size_t)document.length())); };

    juce::String version, downloadUrl;

    // Exactly the bound reads (0); one byte more fails (-1), and so does a 4 MiB body.
    server.serve (documentPath, Response::ok (padded (UpdateChecker::maxDocumentBytes)));
    EXPECT_EQ (fetchDocument (version, downloadUrl), 0);

    server.serve (documentPath, Response::ok (padded (UpdateChecker::maxDocumentBytes + 1)));
    EXPECT_EQ (fetchDocument (version, downloadUrl), -1);

    server.serve (documentPath, Response::ok (padded (4 * 1024 * 1024)));
    EXPECT_EQ (fetchDocument (version, downloadUrl), -1);
}

TEST (AddressTest, OnlyWebAddressesAreAskedAndOnlyHttpsOnesOnceStartedOnHttps)
{
    // first is where the request began, address the one about to be asked. As the cases show,
    // scheme names match in any case; after an https start only https is asked; an http start may
    // go on to http or https; file, ftp and an empty address are never asked.
    const struct
    {
        const char* first;
        const char* address;
        bool asked;
    } cases[] = {
        {"https://www.quorvane.com/v.xml", "https://www.quorvane.com/v.xml", true},
        {"https://www.quorvane.com/v.xml", "HTTPS://quorvane.com/v.xml", true},
        {"https://www.quorvane.com/v.xml", "http://www.quorvane.com/v.xml", false},
        {"HTTPS://www.quorvane.com/v.xml", "http://www.quorvane.com/v.xml", false},
        {"http://127.0.0.1/v.xml", "http://127.0.0.1/w.xml", true},
        {"http://127.0.0.1/v.xml", "https://127.0.0.1/w.xml", true},
        {"http://127.0.0.1/v.xml", "file:///etc/passwd", false},
        {"https://www.quorvane.com/v.xml", "ftp://www.quorvane.com/v.xml", false},
        {"https://www.quorvane.com/v.xml", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.first) + " -> " + c.address);
        EXPECT_EQ (DocumentRequestBounds::mayAsk (c.first, c.address), c.asked);
    }
}

//==============================================================================
TEST (VersionTest, PartsAreReadAsNumbersUpToTheThird)
{
    const struct
    {
        const char* text;
        int major, minor, patch;
    } cases[] = {
        {"1.0.3", 1, 0, 3},
        {"1.0.10", 1, 0, 10},
        {"1.0.3.7", 1, 0, 3},
        {"1.0.3-beta", 1, 0, 3},
        {"v1.0.3", 0, 0, 3},
        {"\n    1.0.3\n  ", 1, 0, 3},
        {" 1. 2 . 3", 1, 2, 3},
        {"1..3", 1, 0, 3},
        {"..", 0, 0, 0},
        {"-1.2.3", -1, 2, 3},
        {"99999999999.0.0", 2147483647, 0, 0},
        {" 2.0.0", 2, 0, 0},
        {"+2.0.0", 2, 0, 0},
        // Only plain decimal numbers count: what a double reader takes besides
        // (infinities, exponents) reads as 0.
        {"inf.1.1", 0, 1, 1},
        {"INF.1.1", 0, 1, 1},
        {"Infinity.0.0", 0, 0, 0},
        {"nan.0.0", 0, 0, 0},
        {"1e400.0.0", 0, 0, 0},
        {"1e5.0.0", 0, 0, 0},
        {"1.0.3e2", 1, 0, 0},
        {"0x10.0.0", 0, 0, 0},
        {"1e.0.0", 1, 0, 0},
        {"2.0", -1, -1, -1},
        {"2", -1, -1, -1},
        {"", -1, -1, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        // Outputs preset to 99 show that the -1 results are written, not left as they were.
        int major = 99, minor = 99, patch = 99;
        parseVersion (c.text, major, minor, patch);
        EXPECT_EQ (major, c.major);
        EXPECT_EQ (minor, c.minor);
        EXPECT_EQ (patch, c.patch);
    }
}

TEST (VersionTest, OnlyAHigherVersionWithThreePartsIsNewer)
{
    // isVersionOlder (current, published) is true only when published, read part by part as above,
    // is higher than current; "1.0.10" beats "1.0.2" although it sorts lower as text, "v1.0.3"
    // reads as 0.0.3 and "1.0.1e9" as 1.0.0.
    const struct
    {
        const char* published;
        bool newer;
    } cases[] = {
        {"1.0.3", true},          {"1.0.10", true}, // per part, not as text
        {"1.1.0", true},          {"2.0.0", true},  {"1.0.3.7", true}, {"1.0.3-beta", true},
        {"2.0", false},           {"2", false},     {"v1.0.3", false}, {"1.0.2", false},
        {"1.0.2.9", false},       {"1.0.1", false}, {"0.9.9", false},  {"0.99.99", false},
        {"not a version", false},
        {"inf.1.1", false},       {"1e400.0.0", false}, {"-inf.0.0", false}, {"1.0.1e9", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.published);
        EXPECT_EQ (isVersionOlder (currentVersion, c.published), c.newer);
    }

    EXPECT_TRUE (isVersionOlder ("1.0", "0.0.0")) << "a malformed version reads as -1.-1.-1";
    // Equal versions are not older.
    EXPECT_FALSE (isVersionOlder ("1.9.9", "1.9.9"));
}

//==============================================================================
TEST_P (UpdateCheckTest, RunSetsDoneAlwaysAndAvailableOnlyForANewerVersion)
{
    // "2.0" reads as -1.-1.-1 and so is not newer although 2 exceeds 1; a missing download address
    // and an error page both fail the fetch, so neither sets available.
    const struct
    {
        const char* name;
        Response response;
        bool available;
    } cases[] = {
        {"newer", Response::ok (makeDocument ("1.0.3")), true},
        {"newer by its third part", Response::ok (makeDocument ("1.0.10")), true},
        {"newer, with line breaks", Response::ok (makeDocument ("\n 1.0.3 \n")), true},
        {"equal", Response::ok (makeDocument ("1.0.2")), false},
        {"older", Response::ok (makeDocument ("0.9.9")), false},
        {"two parts", Response::ok (makeDocument ("2.0")), false},
        {"newer but no download address",
         Response::ok ("<quorvane_brevolta><version>1.0.3</version></quorvane_brevolta>"), false},
        {"an error page", Response::withStatus (404, "Not found"), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (documentPath, c.response);

        // A fresh processor for each case, so flags set in one case cannot carry into the next.
        QvBrevoltaAudioProcessor processor;
        // The temporary checker runs on this thread to its end and reports through reportingTo,
        // which sets the processor's flags.
        UpdateChecker (server.getUrl (documentPath), productKey, currentVersion, reportingTo (processor))
            .run();

        // done is set after every outcome, failures included.
        EXPECT_TRUE (processor.isUpdateCheckDone());
        EXPECT_EQ (processor.isUpdateAvailable(), c.available);
    }
}

TEST_P (UpdateCheckTest, AnEmptyAddressEndsTheCheckAtOnceAsFailed)
{
    QvBrevoltaAudioProcessor processor;
    // The caller owns the returned thread and must join it; even with an empty address a thread is
    // returned, and it ends with the check done and nothing available.
    std::unique_ptr<std::thread> thread (startUpdateCheck ({}, productKey, currentVersion, &processor));
    ASSERT_NE (thread, nullptr);
    thread->join();

    EXPECT_TRUE (processor.isUpdateCheckDone());
    EXPECT_FALSE (processor.isUpdateAvailable());
}

TEST_P (UpdateCheckTest, AStartedCheckSetsTheFlagsWhenItsThreadEnds)
{
    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));
    QvBrevoltaAudioProcessor processor;

    std::unique_ptr<std::thread> thread (
        startUpdateCheck (server.getUrl (documentPath), productKey, currentVersion, &processor));
    ASSERT_NE (thread, nullptr);
    thread->join();

    EXPECT_TRUE (processor.isUpdateCheckDone());
    EXPECT_TRUE (processor.isUpdateAvailable());
    // Exactly one request, for the document path: no retry and no second fetch.
    EXPECT_EQ (server.getRequestedPaths(), juce::StringArray (documentPath));
}

//==============================================================================
// What the editor does when it closes: cancel, join, delete. The join must
// not wait for the server; the limits below only catch a join that waits
// for a time-out (a second and more), they measure no speed.
TEST_P (UpdateCheckTest, ACancelledCheckOverASlowServerEndsAsFailedAndDropsTheConnection)
{
    const struct
    {
        const char* name;
        Response response;
    } cases[] = {
        {"a silent server", Response::silent()},
        {"a trickling server", Response::trickle (20)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (documentPath, c.response);
        const auto requestsBefore = server.getNumRequests();

        QvBrevoltaAudioProcessor processor;
        // Shared between this test and the check's thread, so the test can cancel while the check
        // runs.
        auto cancellation = std::make_shared<UpdateCheckCancellation>();
        std::unique_ptr<std::thread> thread (startUpdateCheck (server.getUrl (documentPath), productKey,
                                                               currentVersion, &processor, cancellation));
        ASSERT_NE (thread, nullptr);

        // Waits until the server has seen the request, so the cancel falls after sending, during
        // the wait for the response.
        ASSERT_TRUE (waitUntil ([&] { return server.getNumRequests() > requestsBefore; }, 5000));
        std::this_thread::sleep_for (std::chrono::milliseconds (150)); // well into the wait for the body
        // The slow response has not ended the check yet, so any flags seen later come from the
        // cancel.
        EXPECT_FALSE (processor.isUpdateCheckDone());

        const auto start = Clock::now();
        cancellation->cancel();
        thread->join();
        const auto joinMilliseconds = millisecondsSince (start);
        // Deleting the joined thread completes the editor's cancel, join, delete order.
        thread.reset();

        // Records the join time in the test report for inspection; the expectation below only
        // bounds it.
        RecordProperty (std::string ("joinMilliseconds ") + c.name, std::to_string (joinMilliseconds));
        EXPECT_LT (joinMilliseconds, 5000.0); // a sanity bound: the join must not wait for a time-out
        EXPECT_TRUE (processor.isUpdateCheckDone());
        EXPECT_FALSE (processor.isUpdateAvailable());
        // The server must see the client drop its connection after the cancel; up to 2 s are
        // allowed for that to show.
        EXPECT_TRUE (waitUntil ([&] { return server.getNumOpenConnections() == 0; }, 2000))
            << "the request's connection stayed open";
    }
}

TEST_P (UpdateCheckTest, ACheckCancelledBeforeItsRequestSendsNone)
{
    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));
    QvBrevoltaAudioProcessor processor;
    auto cancellation = std::make_shared<UpdateCheckCancellation>();
    // Cancelled before the thread exists, so the check finds the cancel on its first look.
    cancellation->cancel();

    std::unique_ptr<std::thread> thread (startUpdateCheck (server.getUrl (documentPath), productKey,
                                                           currentVersion, &processor, cancellation));
    ASSERT_NE (thread, nullptr);
    thread->join();

    EXPECT_TRUE (processor.isUpdateCheckDone());
    EXPECT_FALSE (processor.isUpdateAvailable());
    // The server saw no request at all.
    EXPECT_EQ (server.getNumRequests(), 0);
}

TEST_P (UpdateCheckTest, TheWholeRequestHasADeadlineEvenWhileBytesKeepComing)
{
    // Faster than the low-speed limit of 100 bytes a second, so only the
    // deadline can end the trickle.
    const struct
    {
        const char* name;
        Response response;
    } cases[] = {
        {"a silent server", Response::silent()},
        {"a trickling server", Response::trickle (4)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (documentPath, c.response);

        QvBrevoltaAudioProcessor processor;
        UpdateChecker checker (server.getUrl (documentPath), productKey, currentVersion,
                               reportingTo (processor));
        // A short deadline set before run; only it can end either case within the 4 s bound below.
        checker.setRequestDeadline (300);

        const auto start = Clock::now();
        // Runs on this thread, so the time measured is the whole request.
        checker.run();

        // The low-speed limit and the connection time-out would take 5 s.
        EXPECT_LT (millisecondsSince (start), 4000.0);
        EXPECT_TRUE (processor.isUpdateCheckDone());
        EXPECT_FALSE (processor.isUpdateAvailable());
    }
}

TEST_P (UpdateCheckTest, ACheckWhoseThreadCannotStartRunsNotAndLeavesTheFlags)
{
    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));
    QvBrevoltaAudioProcessor processor;

    {
        // While noThreads lives, the update thread cannot start: startUpdateCheck returns null and
        // must neither set flags nor send.
        const ScopedUpdateThreadStartFailure noThreads;
        EXPECT_EQ (startUpdateCheck (server.getUrl (documentPath), productKey, currentVersion, &processor),
                   nullptr);
    }

    // A check that never ran reports neither done nor a failure.
    EXPECT_FALSE (processor.isUpdateCheckDone());
    EXPECT_FALSE (processor.isUpdateAvailable());
    EXPECT_EQ (server.getNumRequests(), 0);

    // A later editor can still check.
    std::unique_ptr<std::thread> thread (
        startUpdateCheck (server.getUrl (documentPath), productKey, currentVersion, &processor));
    ASSERT_NE (thread, nullptr);
    thread->join();
    EXPECT_TRUE (processor.isUpdateAvailable());
}

TEST_P (UpdateCheckTest, ALoopbackAddressIsNeverAskedThroughAProxy)
{
    // Over libcurl JUCE's stream sends even a loopback request through the
    // proxy that the environment names, and offers no way to keep it from
    // that; elsewhere the platform's proxy settings decide.
    if (VersionDocumentRequest::goesThroughJuceStream())
        GTEST_SKIP() << "JUCE's URL stream takes the platform's proxy settings as they are";

    // A proxy on another loopback address where nothing listens: asked
    // through it, the request would fail (and still not leave the machine).
    const char* const variables[] = {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY"};
    // Each variable's earlier value, or its absence, so it can be put back exactly after the
    // fetch.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    for (const auto* name : variables)
    {
        const auto* value = std::getenv (name);
        saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        ::setenv (name, "http://127.0.0.2:9", 1);
    }

    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));
    juce::String version, downloadUrl;
    // The result is kept and checked only after the environment is restored, so a failing
    // expectation does not leave the proxies set for later tests.
    const auto result = fetchDocument (version, downloadUrl);

    for (const auto& [name, value] : saved)
    {
        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    // Success with one request on the loopback server shows the fetch went direct; through the
    // unreachable proxy it would have failed.
    EXPECT_EQ (result, 0);
    EXPECT_EQ (server.getNumRequests(), 1);
}

//==============================================================================
// What the editor does when it closes, and the processor when it goes, while
// the check is in a step that no cancel interrupts (as the TLS library's
// loading of the system's certificates).
TEST (UpdateCheckThreadTest, CancellingWaitsForNoStepAndTheProcessorWaitsForTheThreadWhenItGoes)
{
    LoopbackHttpServer server;
    server.serve (documentPath, Response::ok (makeDocument ("1.0.3")));
    // Counted before the processor exists, so the final count covers every thread the check
    // started.
    const auto threadsBefore = countThreadsOfThisProcess();

    auto processor = std::make_unique<QvBrevoltaAudioProcessor>();
    // Holds the check at a step that no cancel interrupts until release is called, and reports
    // when the thread reaches it.
    ScopedUpdateCheckStall stall;
    auto& checkThread = processor->getUpdateCheckThread();
    // The processor's own check thread, started with no request sent yet because of the stall.
    ASSERT_TRUE (checkThread.start (server.getUrl (documentPath), productKey, currentVersion));
    ASSERT_TRUE (stall.waitUntilReached (5000));

    checkThread.cancel(); // returns, or the test would never end
    EXPECT_FALSE (processor->isUpdateCheckDone());
    // A second start for the same processor is refused while the first check's thread is still
    // alive.
    EXPECT_FALSE (checkThread.start (server.getUrl (documentPath), productKey, currentVersion))
        << "a second check for the same processor";

    // Set just before release, so seeing it true once the processor is gone proves the destructor
    // waited for the thread, which can only end after release.
    std::atomic<bool> released{false};
    std::thread releaser (
        [&]
        {
            // The 200 ms delay makes sure the processor's destruction has begun before the stall
            // is released.
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            released = true;
            stall.release();
        });

    // Blocks until the check's thread has ended.
    processor.reset();
    EXPECT_TRUE (released) << "the processor went before its check's thread had ended";
    releaser.join();

    // With the releaser joined, an equal count shows the check's thread is gone too.
    EXPECT_EQ (countThreadsOfThisProcess(), threadsBefore);
    EXPECT_EQ (server.getNumRequests(), 0) << "a cancelled check sent its request";
}

//==============================================================================
namespace
{
/** While one lives, threads start with the stack that a host run under
    `ulimit -s unlimited` gives them: 2 MiB. */
class ScopedSmallThreadStacks
{
public:
    // Saves the process-wide default thread attributes, then makes 2 MiB the default stack size
    // for threads created afterwards; the *_default_np calls are glibc extensions.
    ScopedSmallThreadStacks()
    {
        ::pthread_getattr_default_np (&saved);
        pthread_attr_t small;
        ::pthread_attr_init (&small);
        ::pthread_attr_setstacksize (&small, 2 * 1024 * 1024);
        ::pthread_setattr_default_np (&small);
        ::pthread_attr_destroy (&small);
    }

    // Puts the saved defaults back and frees the attribute object pthread_getattr_default_np
    // filled.
    ~ScopedSmallThreadStacks()
    {
        ::pthread_setattr_default_np (&saved);
        ::pthread_attr_destroy (&saved);
    }

    // A copy would restore and destroy the same saved attributes twice.
    ScopedSmallThreadStacks (const ScopedSmallThreadStacks&) = delete;
    ScopedSmallThreadStacks& operator= (const ScopedSmallThreadStacks&) = delete;

private:
    pthread_attr_t saved;
};
} // namespace

TEST_P (UpdateCheckTest, ADeepDocumentFailsTheCheckOnTheStackOfAThreadInAnUnlimitedHost)
{
    // About 21 000 nested elements, within the size bound, so only the depth can make the check
    // fail.
    server.serve (documentPath, Response::ok (makeDeepDocument()));
    QvBrevoltaAudioProcessor processor;

    {
        // The check's thread is created inside this scope and so gets a 2 MiB stack; the test
        // requires the check to end as a plain failure on that stack.
        const ScopedSmallThreadStacks smallStacks;
        std::unique_ptr<std::thread> thread (
            startUpdateCheck (server.getUrl (documentPath), productKey, currentVersion, &processor));
        ASSERT_NE (thread, nullptr);
        thread->join();
    }

    EXPECT_TRUE (processor.isUpdateCheckDone());
    EXPECT_FALSE (processor.isUpdateAvailable());
}

//==============================================================================
// A name server that never answers, as on a studio machine that is offline
// with a stale resolver configuration: a UDP socket on an ephemeral port of
// 127.0.0.1 that takes the queries and answers none. The lookup is pointed at
// it in place of the system's name servers, so the test needs no privileges
// and shares no port with the machine.
namespace
{
// A name under the reserved .invalid domain, which no public name server resolves; here the lookup
// only ever reaches the silent server.
const juce::String unresolvableAddress = "https://www.quorvane.invalid/version/quorvane_brevolta.xml";

class SilentNameServer
{
public:
    SilentNameServer()
    {
        // Port 0 lets the kernel choose a free port, which getsockname then reads back; listening
        // is false if the socket, bind or getsockname step fails.
        descriptor = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        listening = descriptor >= 0 && ::bind (descriptor, (const sockaddr*)&address, sizeof (address)) == 0 &&
                    ::getsockname (descriptor, (sockaddr*)&address, &length) == 0;
        port = ntohs (address.sin_port);
    }

    ~SilentNameServer()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    bool isListening() const noexcept { return listening; }

    /** Its address as the lookup takes it: "127.0.0.1:port". */
    juce::String getAddress() const { return "127.0.0.1:" + juce::String (port); }

    /** Whether a query arrives within the time (it is left unread). */
    bool waitForQuery (int timeoutMilliseconds) const
    {
        // poll returns 1 once a datagram is waiting; the datagram is not read, so it stays queued.
        pollfd query{descriptor, POLLIN, 0};
        return ::poll (&query, 1, timeoutMilliseconds) == 1;
    }

    SilentNameServer (const SilentNameServer&) = delete;
    SilentNameServer& operator= (const SilentNameServer&) = delete;

private:
    // -1 when no socket was created, so the destructor closes only a real descriptor.
    int descriptor = -1;
    int port = 0;
    bool listening = false;
};
} // namespace

TEST (SilentNameServerTest, ACheckWaitingForANameEndsAtOnceWhenCancelledWithinItsBoundsOtherwiseAndLeavesNoThread)
{
    const SilentNameServer nameServer;
    // errno still holds the reason from whichever socket call failed in the constructor.
    ASSERT_TRUE (nameServer.isListening()) << std::strerror (errno);
    // A long time-out, as a stale configuration may have: the check must not
    // wait for it.
    const HostNameLookup::ScopedNameServers askingTheSilentServer (nameServer.getAddress(), 30000, 2);

    // Counted once the name servers are redirected and before either check starts.
    const auto threadsBefore = countThreadsOfThisProcess();

    {
        SCOPED_TRACE ("cancelled while the name is looked up, as when the editor closes");
        QvBrevoltaAudioProcessor processor;
        auto cancellation = std::make_shared<UpdateCheckCancellation>();
        std::unique_ptr<std::thread> thread (
            startUpdateCheck (unresolvableAddress, productKey, currentVersion, &processor, cancellation));
        ASSERT_NE (thread, nullptr);
        // Proves the lookup is under way before the cancel.
        ASSERT_TRUE (nameServer.waitForQuery (5000)) << "the lookup never asked the name server";
        // A short wait more, so the cancel falls while the lookup waits for an answer that never
        // comes.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

        const auto start = Clock::now();
        cancellation->cancel();
        thread->join();
        const auto milliseconds = millisecondsSince (start);
        thread.reset();

        RecordProperty ("cancelAndJoinMilliseconds", std::to_string (milliseconds));
        // A behaviour bound: the resolver would have the thread wait 30 s and more.
        EXPECT_LT (milliseconds, 2000.0);
        EXPECT_TRUE (processor.isUpdateCheckDone());
        EXPECT_FALSE (processor.isUpdateAvailable());
        // The lookup must not leave a thread of its own behind after the cancel.
        EXPECT_EQ (countThreadsOfThisProcess(), threadsBefore) << "a thread of the check outlived it";
    }

    {
        SCOPED_TRACE ("left to run");
        QvBrevoltaAudioProcessor processor;
        const auto start = Clock::now();
        // Uncancelled and on this thread: the silent server never answers, so only the check's own
        // limits can end the lookup.
        UpdateChecker (unresolvableAddress, productKey, currentVersion, reportingTo (processor)).run();
        const auto milliseconds = millisecondsSince (start);

        // The lookup counts against the connection's time-out (5 s), well
        // within the whole request's 15 s.
        RecordProperty ("uncancelledCheckMilliseconds", std::to_string (milliseconds));
        // The bound is the connection time-out plus 2 s of slack, well below the resolver's 30 s.
        EXPECT_LT (milliseconds, UpdateChecker::connectionTimeoutMilliseconds + 2000.0);
        EXPECT_TRUE (processor.isUpdateCheckDone());
        EXPECT_FALSE (processor.isUpdateAvailable());
        // Even a lookup that ran out its time leaves no thread behind.
        EXPECT_EQ (countThreadsOfThisProcess(), threadsBefore) << "a thread of the check outlived it";
    }
}
