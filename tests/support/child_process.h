#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs work in a forked child and gives back the text it returned, or how the child ended
// otherwise ("killed by signal N", "exit N"). Nothing when the child did not finish within
// the timeout: it is then killed, so a test of something that must not block cannot hang the
// suite. The child may change its limits, signals and user freely; the test process keeps
// its own.
inline std::optional<std::string> inChild(const std::function<std::string()> &work,
        std::chrono::seconds timeout = std::chrono::seconds(30))
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        try {
            result = work();
        } catch (const std::exception &error) {
            result = std::string("exception: ") + error.what();
        } catch (...) {
            result = "unknown exception";
        }
        const char *data = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t written = ::write(channel[1], data, left);
            if (written <= 0)
                ::_exit(1);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd reading{ channel[0], POLLIN, 0 };
        const int ready = ::poll(&reading, 1, static_cast<int>(left.count()));
        if (ready < 0)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    if (timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    if (timedOut)
        return std::nullopt;
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "exit " + std::to_string(WEXITSTATUS(status));
    return result;
}

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a limit on
// the address space measures nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSpaceLimitsWork = false;
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif

// The child's address space may grow by at most extraBytes beyond what it uses now.
inline bool limitAddressSpaceGrowth(unsigned long long extraBytes)
{
    if (!addressSpaceLimitsWork)
        return false;
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    unsigned long long sizeKiB = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmSize: %llu kB", &sizeKiB) == 1)
            break;
    std::fclose(status);
    if (sizeKiB == 0)
        return false;
    const rlimit limit{ sizeKiB * 1024 + extraBytes, sizeKiB * 1024 + extraBytes };
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace testing_support
