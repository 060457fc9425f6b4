#include "http/ListeningSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int ListeningSocket(const ListenAddress& address, std::string& error) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.Ipv6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(address.Port);
        inet_pton(AF_INET6, address.Host.c_str(), &in6.sin6_addr);
        length = sizeof in6;
    } else {
        auto& in4 = reinterpret_cast<sockaddr_in&>(storage);
        in4.sin_family = AF_INET;
        in4.sin_port = htons(address.Port);
        inet_pton(AF_INET, address.Host.c_str(), &in4.sin_addr);
        length = sizeof in4;
    }
    const int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    const int on = 1;
    // A restart finds its port in TIME_WAIT from the last run's clients: still ours to take.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // "[::]:PORT" means IPv6 only, as written; 0.0.0.0 is for IPv4.
    if (address.Ipv6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // A queue as long as the system allows: a flood of connections that fills a short one makes the
    // kernel drop a scrape's SYN, and the scrape waits a second for its resend.
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, SOMAXCONN) != 0) {
        error = std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}
