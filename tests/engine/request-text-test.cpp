#include "client/briefs/scrambled-text.h"
#include "client/engine/internal/request-text.h"

#include <gtest/gtest.h>

namespace rv
{
namespace
{

RequestTextInput Input(std::string url)
{
    RequestTextInput input;
    input.Url = std::move(url);
    input.Agent = "Ravelin/2.6";
    return input;
}

TEST(Base64, EncodesEveryPaddingLengthWithTheStandardAlphabet)
{
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode(":"), "Og==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("abc"), "YWJj");
    EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(Base64Encode("\xff\xfe\xfd"), "//79");
}

TEST(RequestText, DirectWithoutCredentialsPutsAcceptAfterHost)
{
    RetrievalSettings settings;
    HttpRequestPlan plan = BuildHttpRequest(Input("www.example.org:8080/a/b.html?q=1#frag"), settings);
    EXPECT_EQ(plan.Text, "GET /a/b.html?q=1 HTTP/1.0\r\n"
                         "User-Agent: Ravelin/2.6\r\n"
                         "Host: www.example.org:8080\r\n"
                         "Accept: */*; q=1\r\n"
                         "\r\n");
    EXPECT_FALSE(plan.ViaProxy);
    EXPECT_EQ(plan.ConnectHost, "www.example.org");
    EXPECT_EQ(plan.ConnectPort, 8080);
}

TEST(RequestText, DirectWithCredentialsPutsAcceptFirstAndAuthorizationAfterHost)
{
    RetrievalSettings settings;
    RequestTextInput input = Input("http://example.org");
    input.WithCredentials = true;
    input.UserName = "ann";
    input.Password = "secret";
    input.Referrer = "example.org/index.html";
    input.AgentComment = "search";
    input.BypassProxyCache = true;
    EXPECT_EQ(BuildHttpRequest(input, settings).Text, "GET / HTTP/1.0\r\n"
                                                      "Accept: */*; q=1\r\n"
                                                      "User-Agent: Ravelin/2.6 (search)\r\n"
                                                      "Cache-Control: no-cache\r\n"
                                                      "Referer: http://example.org/index.html\r\n"
                                                      "Host: example.org\r\n"
                                                      "Authorization: Basic YW5uOnNlY3JldA==\r\n"
                                                      "\r\n");
}

TEST(RequestText, RefererNamesTheReferringPageOnceWithItsOwnScheme)
{
    struct Case
    {
        const char* target;
        const char* referrer;
        const char* line; // "" when no Referer line is sent
    };
    const Case cases[] = {
        {"example.org/a", "example.org/index.html", "Referer: http://example.org/index.html\r\n"},
        {"example.org/a", "http://localhost:8080/dir/", "Referer: http://localhost:8080/dir/\r\n"},
        {"example.org/a", "HTTP://example.org/#top", "Referer: HTTP://example.org/\r\n"},
        {"https://example.org/a", "https://example.org/b?x=1", "Referer: https://example.org/b?x=1\r\n"},
        {"http://example.org/a", "https://example.org/b", ""},
        {"example.org/a", "http://ann:secret@example.org/b", "Referer: http://example.org/b\r\n"},
        {"example.org/a", "file:///home/ann/page.html", ""},
        {"example.org/a", "ftp://example.org/pub/", ""},
    };
    RetrievalSettings settings;
    for (const Case& c : cases)
    {
        RequestTextInput input = Input(c.target);
        input.Referrer = c.referrer;
        const std::string text = BuildHttpRequest(input, settings).Text;
        const std::size_t start = text.find("Referer:");
        const std::string line = start == std::string::npos ? "" : text.substr(start, text.find('\n', start) + 1 - start);
        EXPECT_EQ(line, c.line) << c.referrer << " -> " << c.target;
    }
}

TEST(RequestText, EmptyCredentialsStillSendTheLoneColon)
{
    RequestTextInput input = Input("example.org/");
    input.WithCredentials = true;
    EXPECT_NE(BuildHttpRequest(input, {}).Text.find("Authorization: Basic Og==\r\n"), std::string::npos);
}

TEST(RequestText, ProxyGetsTheWholeAddressWithFragmentAndItsOwnCredentials)
{
    RetrievalSettings settings;
    settings.ProxyHost = "proxy.local";
    settings.ProxyPort = 3128;
    settings.ProxyUserName = "p";
    settings.ProxyPassword = "q";
    HttpRequestPlan plan = BuildHttpRequest(Input("example.org/page#part"), settings);
    EXPECT_EQ(plan.Text, "GET http://example.org/page#part HTTP/1.0\r\n"
                         "User-Agent: Ravelin/2.6\r\n"
                         "Host: example.org\r\n"
                         "Accept: */*; q=1\r\n"
                         "Proxy-Authorization: Basic cDpx\r\n"
                         "\r\n");
    EXPECT_TRUE(plan.ViaProxy);
    EXPECT_EQ(plan.ConnectHost, "proxy.local");
    EXPECT_EQ(plan.ConnectPort, 3128);

    RequestTextInput withCredentials = Input("http://example.org/x");
    withCredentials.WithCredentials = true;
    std::string text = BuildHttpRequest(withCredentials, settings).Text;
    EXPECT_TRUE(text.starts_with("GET http://example.org/x HTTP/1.0\r\n"));
    EXPECT_TRUE(text.ends_with("Authorization: Basic Og==\r\nProxy-Authorization: Basic cDpx\r\n\r\n"));

    // An "https" address goes straight to its site over TLS, on 443 unless
    // it names a port.
    HttpRequestPlan secure = BuildHttpRequest(Input("https://example.org/x"), settings);
    EXPECT_TRUE(secure.Tls);
    EXPECT_FALSE(secure.ViaProxy);
    EXPECT_TRUE(secure.Text.starts_with("GET /x HTTP/1.0\r\n"));
    EXPECT_EQ(secure.ConnectHost, "example.org");
    EXPECT_EQ(secure.ConnectPort, 443);
    EXPECT_EQ(BuildHttpRequest(Input("https://example.org:8443/x"), settings).ConnectPort, 8443);
}

TEST(RequestText, NoProxyListAndLoopbackGoDirect)
{
    RetrievalSettings settings;
    settings.ProxyHost = "proxy.local";
    settings.ProxyUserName = "p";
    settings.NoProxyFor = {"Intranet.Local", "other.local:8080"};
    EXPECT_FALSE(UsesProxy("intranet.local", settings));
    EXPECT_FALSE(UsesProxy("intranet.local:81", settings));
    EXPECT_FALSE(UsesProxy("other.local:8080", settings));
    EXPECT_TRUE(UsesProxy("other.local", settings));
    EXPECT_FALSE(UsesProxy("127.0.0.1:1888", settings));
    std::string text = BuildHttpRequest(Input("intranet.local/a"), settings).Text;
    EXPECT_TRUE(text.starts_with("GET /a HTTP/1.0\r\n"));
    EXPECT_EQ(text.find("Proxy-Authorization"), std::string::npos);
}

TEST(RequestText, ControlBytesAndEntitiesNeverReachTheRequest)
{
    RequestTextInput input = Input("example.org/a\r\nX-Evil: 1\x01\\\"b&quot;c&quotd");
    input.Agent = "Agent\r\nX: y";
    input.Referrer = std::string("ref\n", 4);
    std::string text = BuildHttpRequest(input, {}).Text;
    EXPECT_TRUE(text.starts_with("GET /aX-Evil:%201\"b%22c%22d HTTP/1.0\r\nUser-Agent: AgentX: y\r\nReferer: http://ref\r\n"));
    EXPECT_EQ(CleanUrlForRequest(std::string("a\0b", 3)), "ab");
}

TEST(RequestText, DirectoryServiceSiteGetsItsOwnAgent)
{
    RetrievalSettings settings;
    settings.DirectoryHost = "dir.example.com";
    EXPECT_EQ(ChooseAgent("www.example.com/a", "Custom", settings), "Ravelin/2.5");
    EXPECT_EQ(ChooseAgent("www.other.com/a", "Custom", settings), "Custom");
    EXPECT_EQ(ChooseAgent("www.other.com/a", "", settings), "Ravelin/2.6");
}

} // namespace
} // namespace rv
