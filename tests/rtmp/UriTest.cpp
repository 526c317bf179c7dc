// URI parsing, default ports, IPv6 literals, and the map round trip.
#include "URI.h"

#include <gtest/gtest.h>

// Valid rows list the pieces expected; the others stop at false because the loop skips their
// remaining fields. A missing port reads as 1935, and the document is what follows the last slash,
// so "/live/x" gives "x" and "/live/" gives an empty one.
TEST(UriTest, ParsesTheFormsInUse) {
    struct Case {
        const char *text;
        bool valid;
        const char *host = "";
        uint16_t port = 0;
        const char *path = "";
        const char *query = "";
        const char *document = "";
    } cases[] = {
        {"rtmp://h:1936/live?k=v", true, "h", 1936, "/live", "k=v", "live"},
        {"rtmp://h/live/x", true, "h", 1935, "/live/x", "", "x"},
        {"rtmp://h", true, "h", 1935, "", "", ""},
        {"rtmp://h:1935", true, "h", 1935, "", "", ""},
        {"rtmp://[::1]:1940/live/x", true, "::1", 1940, "/live/x", "", "x"},
        {"rtmp://[::1]/a", true, "::1", 1935, "/a", "", "a"},
        {"rtmp://user:pw@h/live", true, "h", 1935, "/live", "", "live"},
        {"RTMP://h/live/", true, "h", 1935, "/live/", "", ""},
        {"garbage", false},
        {"rtmp://", false},
        {"rtmp://h:0/live", false},
        {"rtmp://h:65536/live", false},
        {"rtmp://h:12x/live", false},
        {"rtmp://[::1/live", false},
        {"rtmp://[nothost]/live", false},
        {"rtmp://h /live", false},
        {"unknown://h/x", false},
        {"://h/x", false},
    };
    for (const Case &c : cases) {
        URI uri;
        ASSERT_EQ(URI::FromString(c.text, false, uri), c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(uri.host(), c.host) << c.text;
        EXPECT_EQ(uri.port(), c.port) << c.text;
        EXPECT_EQ(uri.fullDocumentPath(), c.path) << c.text;
        EXPECT_EQ(uri.fullParameters(), c.query) << c.text;
        EXPECT_EQ(uri.document(), c.document) << c.text;
        // The text comes back as it was given, upper-case scheme and user info included, though
        // host() has the user info stripped.
        EXPECT_EQ(uri.fullUri(), c.text);
    }
    URI q;
    // The first equals sign alone splits a name from its value, so a=b=c yields "b=c"; a name
    // without one reads as an empty string.
    ASSERT_TRUE(URI::FromString("rtmp://h/live?k=v&flag&a=b=c", false, q));
    EXPECT_EQ(std::string(q.parameters()["k"]), "v");
    EXPECT_EQ(std::string(q.parameters()["flag"]), "");
    EXPECT_EQ(std::string(q.parameters()["a"]), "b=c");
    EXPECT_EQ(q.fullDocumentPathWithParameters(), "/live?k=v&flag&a=b=c");
}

TEST(UriTest, ResolvesAndSurvivesTheMapRoundTrip) {
    URI uri;
    ASSERT_TRUE(URI::FromString("rtmp://localhost:1937/live/x?k=v", true, uri));
    EXPECT_FALSE(uri.ip().empty());
    Variant map = uri;
    EXPECT_EQ(std::string(map["host"]), "localhost");
    URI back;
    ASSERT_TRUE(URI::FromVariant(map, back));
    // Comparing whole maps checks each stored field at once, not just the host.
    EXPECT_EQ(back.ToVariant(), map);
    EXPECT_EQ(back.ip(), uri.ip());

    URI literal;
    // An address literal fills ip() even with false as the second argument, where the name above
    // was parsed with true.
    ASSERT_TRUE(URI::FromString("rtmp://127.0.0.1/live", false, literal));
    EXPECT_EQ(literal.ip(), "127.0.0.1");

    // A fullUri of the wrong type and a bare string in place of a map are both refused.
    Variant broken;
    broken["fullUri"] = 5.0;
    EXPECT_FALSE(URI::FromVariant(broken, back));
    EXPECT_FALSE(URI::FromVariant(Variant("rtmp://h/x"), back));
}
