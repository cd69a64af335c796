#include "group_commit_floor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kReportLength = 21; // as the simulator sends them, the terminator included
constexpr int kEventsPerTurn = 1024;

int listenOn(unsigned port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1024) != 0) {
        std::perror("bare_servers: listen");
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("listening 127.0.0.1:%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    return listener;
}

void acceptAll(int listener, int poll)
{
    while (true) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        const int yes = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        epoll_event wanted{};
        wanted.events = EPOLLIN;
        wanted.data.fd = connection;
        ::epoll_ctl(poll, EPOLL_CTL_ADD, connection, &wanted);
    }
}

} // namespace

int serveGroupCommit(const char* path, unsigned port)
{
    const int file = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) {
        std::perror(path);
        return 1;
    }
    const int listener = listenOn(port);
    if (listener < 0) {
        return 1;
    }
    const int poll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event wanted{};
    wanted.events = EPOLLIN;
    wanted.data.fd = listener;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, listener, &wanted);

    std::vector<epoll_event> events(kEventsPerTurn);
    std::unordered_map<int, std::string> partial; // bytes of a report not yet whole, per connection
    std::string lines;
    std::vector<std::pair<int, std::size_t>> answers; // connection, reports to answer
    char buffer[65536];
    while (true) {
        const int ready = ::epoll_wait(poll, events.data(), kEventsPerTurn, -1);
        if (ready < 0 && errno != EINTR) {
            std::perror("bare_servers: epoll_wait");
            return 1;
        }
        lines.clear();
        answers.clear();
        for (int i = 0; i < ready; ++i) {
            const int connection = events[static_cast<std::size_t>(i)].data.fd;
            if (connection == listener) {
                acceptAll(listener, poll);
                continue;
            }
            std::string& pending = partial[connection];
            ssize_t got = 0;
            while ((got = ::read(connection, buffer, sizeof buffer)) > 0) {
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            const std::size_t whole = pending.size() / kReportLength;
            for (std::size_t report = 0; report < whole; ++report) {
                lines.append(pending, report * kReportLength, kReportLength - 1).append("\r\n");
            }
            pending.erase(0, whole * kReportLength);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                partial.erase(connection);
                ::close(connection); // also leaves the epoll set; its number may come back this very turn
            } else if (whole > 0) {
                answers.emplace_back(connection, whole);
            }
        }
        if (lines.empty()) {
            continue;
        }
        // Nothing is answered that is not on disk.
        if (::write(file, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()) || ::fdatasync(file) != 0) {
            std::perror(path);
            return 1;
        }
        for (const auto& [connection, count] : answers) {
            const std::string acks(count, '\x06');
            ::send(connection, acks.data(), acks.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
}
