#pragma once
// What the server and backup benchmarks measure with: the process's resident memory and its peak,
// a plain loopback connection, an upload as a browser's form sends it, and large files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

inline double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The peak resident memory since the last resetPeak(), in MiB.
inline double peakMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A file of `mb` MiB of random bytes, which do not compress (a large receipt photo).
inline void writeRandomFile(const std::string& path, std::uint64_t mb) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::uint64_t i = 0; i < mb; ++i) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
}

// A size in MiB from the environment variable `name`, else `fallback`.
inline std::uint64_t mbFromEnvironment(const char* name, std::uint64_t fallback) {
    const char* mb = std::getenv(name);
    return mb ? std::strtoull(mb, nullptr, 10) : fallback;
}

inline int connectTo(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Posts a file of `fileBytes` bytes to `path` on loopback as a browser's upload form sends it (the
// file part, then the button part); `sendFile` sends the file's bytes on the socket. Then reads the
// answer until the other side closes.
inline void uploadForm(unsigned short port, const std::string& path, const std::string& fileName,
                       std::uint64_t fileBytes, const std::function<void(int fd)>& sendFile) {
    const std::string boundary = "----BenchBoundary4Wm9gT";
    const std::string partHead = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                                 fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string trailer = "\r\n--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"button\"\r\n\r\nUpload\r\n--" + boundary +
                                "--\r\n";
    const std::uint64_t length = partHead.size() + fileBytes + trailer.size();
    const int fd = connectTo(port);
    sendAll(fd, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " +
                    "multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " + std::to_string(length) +
                    "\r\n\r\n" + partHead);
    sendFile(fd);
    sendAll(fd, trailer);
    ::shutdown(fd, SHUT_WR);
    char answer[4096];
    while (::recv(fd, answer, sizeof answer, 0) > 0) {
    }
    ::close(fd);
}
