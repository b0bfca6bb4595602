// wss:// against the local echo server with a test authority made by the openssl command.
#include "support/PeerProcess.h"
#include "WebSocketRecorder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using stage::network::WebSocket;
using stage::test::PeerProcess;
using stage::test::WebSocketRecorder;

namespace {

// A test CA and two server certificates it signs: one for 127.0.0.1, one for another name.
class WebSocketTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::string(stage::test::testTmpDir()) + "/websocket_tls";
        const std::string script =
            "set -e; rm -rf '" + dir + "'; mkdir -p '" + dir + "'; cd '" + dir + "'; "
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "  -subj '/CN=Stage Test CA' >/dev/null 2>&1; "
            "for n in good:IP:127.0.0.1,DNS:127.0.0.1 other:DNS:other.invalid; do "
            "  name=${n%%:*}; san=${n#*:}; "
            "  openssl req -newkey rsa:2048 -nodes -keyout $name.key -out $name.csr -subj /CN=$name >/dev/null 2>&1; "
            "  printf 'subjectAltName=%s\\n' \"$san\" > $name.ext; "
            "  openssl x509 -req -in $name.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
            "    -extfile $name.ext -out $name.pem >/dev/null 2>&1; "
            "done";
        ready = std::system(script.c_str()) == 0;
    }
    static void TearDownTestSuite() { WebSocket::setTrustedCAFile(""); }

    // Connects to an echo server with the named certificate, sends one text, and runs
    // until the socket closes or the echo comes back.
    void exchange(const std::string& cert, WebSocketRecorder& recorder) {
        PeerProcess server(stage::test::peerScript("ws_echo_server.py"),
                           {"--cert=" + dir + "/" + cert + ".pem", "--key=" + dir + "/" + cert + ".key"});
        ASSERT_TRUE(server.ok());
        WebSocket ws;
        ws.init(recorder, "wss://127.0.0.1:" + std::to_string(server.port()) + "/echo");
        EXPECT_TRUE(ws.isSecure());
        recorder.pumpUntil([&] { return recorder.count("open") + recorder.count("close") > 0; });
        if (recorder.count("open") == 1) {
            ws.send("over tls");
            recorder.pumpUntil([&] { return recorder.count("message") > 0; });
            ws.close();
        } else {
            recorder.pumpUntil([&] { return recorder.count("close") > 0; });
        }
    }

    static std::string dir;
    static bool ready;
};

std::string WebSocketTls::dir;
bool WebSocketTls::ready = false;

TEST_F(WebSocketTls, EchoThroughTheTestAuthority) {
    ASSERT_TRUE(ready);
    WebSocket::setTrustedCAFile(dir + "/ca.pem");
    WebSocketRecorder recorder;
    exchange("good", recorder);
    EXPECT_EQ(recorder.kinds(), "open message close");
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].bytes, "over tls");
}

// Each of these fails once, then closes: an authority nobody trusts, a certificate for
// another host name, and an authority file that is not there (which trusts nothing).
TEST_F(WebSocketTls, UntrustedPeersFail) {
    ASSERT_TRUE(ready);
    struct TrustCase {
        std::string caFile;
        const char* cert;
    };
    const TrustCase cases[] = {
        {"", "good"},
        {dir + "/ca.pem", "other"},
        {dir + "/missing.pem", "good"},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.caFile + " " + c.cert);
        WebSocket::setTrustedCAFile(c.caFile);
        WebSocketRecorder recorder;
        exchange(c.cert, recorder);
        EXPECT_EQ(recorder.kinds(), "error close");
        EXPECT_EQ(recorder.stateAt("close"), WebSocket::CLOSED);
    }
}

}  // namespace
