/*
 * Sends and receives UDP datagrams through one non-blocking descriptor that a single Socket owns
 * at a time. Open makes and binds it, Connect may then fix one peer, and from there data goes out
 * through SendTo or SendMany and comes in through ReceiveFrom or ReceiveMany. The batch calls work
 * on storage held by SendBatch and ReceiveBatch, whose count tells which slots are in use. Since
 * nothing blocks, a read with nothing waiting returns empty-handed and a send that finds no room
 * fails instead of waiting.
 */
#include "netcode/Socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/Log.h"

namespace vexor::netcode {

namespace {

// One datagram's header: its address and its one buffer, nothing else.
msghdr Header(sockaddr_storage* address, socklen_t length, iovec* vector) {
    // Zeroing leaves the control data and flags empty. The pointers are only borrowed, so address
    // and vector must outlive every system call that uses the header.
    msghdr header{};
    header.msg_name = address;
    header.msg_namelen = length;
    header.msg_iov = vector;
    header.msg_iovlen = 1;
    return header;
}

}  // namespace

std::optional<Socket> Socket::Open(const Address& bind, int bufferBytes) {
    sockaddr_storage storage;
    socklen_t length = bind.ToSockaddr(storage);
    if (length == 0) {
        Log::Error("netcode", "socket: no address to bind");
        return std::nullopt;
    }
    int family = bind.GetType() == Address::Type::IPv6 ? AF_INET6 : AF_INET;
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        Log::Error("netcode", "socket: cannot open: ", std::strerror(errno));
        return std::nullopt;
    }
    // From here the descriptor has an owner, so each early return below closes it through the
    // destructor.
    Socket socket(fd, bind);
    if (family == AF_INET6) {
        int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        Log::Error("netcode", "socket: cannot bind ", bind.ToString(), ": ", std::strerror(errno));
        return std::nullopt;
    }
    // Binding to port 0 lets the kernel choose the port, so the real address is read back. If that
    // fails, local_ keeps the address that was asked for.
    socklen_t boundLength = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &boundLength) == 0) {
        if (auto bound = Address::FromSockaddr(storage))
            socket.local_ = *bound;
    }
    return socket;
}

// The source is left with -1, which makes its Close a no-op, so the descriptor is closed once.
Socket::Socket(Socket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), local_(other.local_), peer_(other.peer_) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        local_ = other.local_;
        peer_ = other.peer_;
    }
    return *this;
}

Socket::~Socket() {
    Close();
}

void Socket::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    // The reset makes a second Close harmless, as when the destructor follows a move.
    fd_ = -1;
}

bool Socket::Connect(const Address& peer) {
    sockaddr_storage storage;
    const socklen_t length = peer.ToSockaddr(storage);
    if (length == 0 || peer.GetType() != local_.GetType() ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        Log::Warning("netcode", "socket: cannot connect to ", peer.ToString(), ": ",
                     std::strerror(errno));
        return false;
    }
    // Set only after the OS agreed, because SendTo picks the address-less send by comparing
    // against peer_.
    peer_ = peer;
    return true;
}

bool Socket::SendTo(const Address& to, std::span<const uint8_t> data) {
    if (peer_ && *peer_ == to) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (::send(fd_, data.data(), data.size(), 0) == ssize_t(data.size()))
                return true;
            // A connected socket reports an earlier send's ICMP error on the
            // next call, which sent nothing; the error is cleared by then.
            if (errno != ECONNREFUSED)
                return false;
        }
        return false;
    }
    // Any other destination carries its address with the call and must be of the family the socket
    // was bound with.
    sockaddr_storage storage;
    socklen_t length = to.ToSockaddr(storage);
    if (length == 0 || to.GetType() != local_.GetType())
        return false;
    ssize_t sent =
        ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&storage), length);
    // A datagram goes out whole or not at all, so a full send buffer shows up here as -1 and
    // returns false.
    return sent == ssize_t(data.size());
}

bool SendBatch::Push(const Address& to, size_t size, Address::Type family) {
    if (Full() || size == 0 || size > kMaxPacketBytes || to.GetType() != family)
        return false;
    // The address is written straight into the free slot. The slot counts as queued only once
    // count_ moves, so a refusal leaves it, and the bytes written through Next, to be reused.
    const socklen_t length = to.ToSockaddr(to_[count_]);
    if (length == 0)
        return false;
    toLength_[count_] = length;
    sizes_[count_] = size;
    ++count_;
    return true;
}

size_t Socket::SendMany(SendBatch& batch) {
    // The batch is marked empty up front, but its slots stay intact until the next Push, so the
    // sends below can still read them.
    const size_t n = batch.count_;
    batch.count_ = 0;
    size_t sent = 0, failed = 0;
    int lastError = 0;
    auto sendOne = [&](size_t i) {
        const ssize_t got =
            ::sendto(fd_, batch.bytes_[i].data(), batch.sizes_[i], 0,
                     reinterpret_cast<sockaddr*>(&batch.to_[i]), batch.toLength_[i]);
        if (got == ssize_t(batch.sizes_[i])) {
            ++sent;
        } else {
            ++failed;
            lastError = errno;
        }
    };
#if defined(__linux__)
    // Only the headers in use are filled: clearing all 32 cost a 2 KB wipe a call.
    std::array<mmsghdr, SendBatch::kDatagrams> headers;
    std::array<iovec, SendBatch::kDatagrams> vectors;
    for (size_t i = 0; i < n; ++i) {
        vectors[i] = {batch.bytes_[i].data(), batch.sizes_[i]};
        headers[i] = {Header(&batch.to_[i], batch.toLength_[i], &vectors[i]), 0};
    }
    // sendmmsg may take only the front of what it is given. With 5 queued and 2 taken, at becomes
    // 2; if the next call is refused, datagram 2 is tried alone and the batch resumes at 3. Each
    // pass advances at, except one interrupted by a signal.
    for (size_t at = 0; at < n;) {
        if (at + 1 == n) {  // alone, the plain call
            sendOne(at++);
            continue;
        }
        const int got = ::sendmmsg(fd_, headers.data() + at, unsigned(n - at), 0);
        if (got > 0) {
            sent += size_t(got);
            at += size_t(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // The first datagram of the call was refused: alone it says why,
            // and the ones behind it go on.
            sendOne(at++);
        }
    }
#else
    for (size_t i = 0; i < n; ++i)
        sendOne(i);
#endif
    // One line covers the whole batch, with the last error standing for all the failures.
    if (failed > 0) {
        Log::Warning("netcode", "socket: ", failed, " of ", n,
                     " datagrams not sent: ", std::strerror(lastError));
    }
    return sent;
}

std::optional<size_t> Socket::ReceiveFrom(std::span<uint8_t> buffer, Address& from) {
    for (;;) {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&storage), &length);
        if (got < 0) {
            // Nothing waiting, or a stale ICMP error from an earlier send: the
            // latter says nothing about the next datagram, so read on.
            if (errno == ECONNREFUSED || errno == EINTR)
                continue;
            // An empty queue and any other error look the same to the caller. A zero-length
            // datagram differs: it returns 0, not nothing.
            return std::nullopt;
        }
        // A sender that cannot be read drops its datagram; from is written only when one is
        // returned.
        auto address = Address::FromSockaddr(storage);
        if (!address)
            continue;
        from = *address;
        return size_t(got);
    }
}

ReceiveBatch::ReceiveBatch() {
    for (size_t i = 0; i < kDatagrams; ++i) {
        // Slot i of the headers is tied to slot i of the buffers and senders for the batch's whole
        // life, so ReceiveMany closes gaps by copying bytes, not by moving pointers.
        vectors_[i] = {bytes_[i].data(), bytes_[i].size()};
        headers_[i] = {Header(&senders_[i], sizeof senders_[i], &vectors_[i]), 0};
    }
}

size_t Socket::ReceiveMany(ReceiveBatch& batch) {
    constexpr size_t n = ReceiveBatch::kDatagrams;
    auto& headers = batch.headers_;
    for (;;) {
        // The kernel overwrites each length with the sender's own size. Left at the 16 bytes of an
        // IPv4 sender, it would cut a later 28-byte IPv6 address.
        for (auto& header : headers)
            header.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        int got = -1;
        do {
            got = ::recvmmsg(fd_, headers.data(), unsigned(n), 0, nullptr);
            // A stale ICMP error from an earlier send says nothing about the
            // datagrams behind it: read on.
        } while (got < 0 && (errno == ECONNREFUSED || errno == EINTR));
        // Cleared before the return below, so an empty read does not show the previous call's
        // datagrams again.
        batch.count_ = 0;
        if (got <= 0)
            return 0;
        for (size_t i = 0; i < size_t(got); ++i) {
            auto address = Address::FromSockaddr(batch.senders_[i]);
            if (!address)
                continue;
            // Readable datagrams are packed to the front: if slot 1 of 0, 1, 2 is dropped, slot 2
            // is copied into 1 and the count is 2. Since at never passes i, no unread slot is
            // overwritten. The length still comes from headers[i], where the kernel put it.
            const size_t at = batch.count_++;
            if (at != i)
                batch.bytes_[at] = batch.bytes_[i];
            batch.sizes_[at] = headers[i].msg_len;
            batch.from_[at] = *address;
        }
        // A batch of only unreadable senders is not the end of what waits.
        if (batch.count_ > 0)
            return batch.count_;
    }
}

}  // namespace vexor::netcode
