// A replaced PCM peer's number stays this peer's while a sender still holds it: closing it
// earlier would let the next opened file take the number and receive the PCM.
#include "PeerSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool peerNumberOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(PeerSocket, AReplacedPeerIsShutDownAtOnceAndClosedWhenItsLastSenderLetsGo) {
    int a[2], b[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, b), 0);
    PeerSocket peer;
    peer.replace(a[0]);
    PeerSocket::Ref sending = peer.take();   // the save thread is in a send on it
    ASSERT_TRUE(sending);
    peer.replace(b[0]);
    EXPECT_EQ(peer.fd(), b[0]);
    ASSERT_TRUE(peerNumberOpen(a[0]));   // not closed under the sender...
    char byte = 0;
    EXPECT_LT(::send(a[0], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT), 0);   // ...but shut down
    const int fresh = ::open("/dev/null", O_RDONLY);
    EXPECT_NE(fresh, a[0]);
    ::close(fresh);
    sending.reset();
    EXPECT_FALSE(peerNumberOpen(a[0]));

    // A failed peer is dropped only if it is still the current one.
    PeerSocket::Ref current = peer.take();
    EXPECT_FALSE(peer.drop(nullptr));
    EXPECT_TRUE(peer.drop(current));
    EXPECT_FALSE(peer.has());
    EXPECT_TRUE(peerNumberOpen(b[0]));
    current.reset();
    EXPECT_FALSE(peerNumberOpen(b[0]));
    EXPECT_EQ(peer.clear(), -1);
    ::close(a[1]);
    ::close(b[1]);
}

}  // namespace
