#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace core {

// Starts a thread that runs the work; throws (std::system_error) when none can be started.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// How many parts a long computation is split into: one per hardware thread.
std::size_t workerCount();

// Runs work(part) for every part from 0 to parts - 1 and returns when all have ended: each
// part on a thread of its own, the first on the calling thread, and on the calling thread too
// every part whose thread could not be started, so nothing ever waits for a thread that is not
// there. The first error a part raised is raised again once every part has ended.
void runParts(std::size_t parts, const std::function<void(std::size_t)> &work,
        const ThreadStarter &start = {});

// Work that runs beside the calling thread, so that a window goes on answering while it runs:
// on a thread of its own, started at once; when none can be started, on the calling thread at
// the first finished(), so that the window waits for it once and still gets what it makes.
// The work is told whether it is to stop and tells how far it has come; it hands what it makes
// over through what it captures, read once finished() is true. Destroying the task asks the
// work to stop and waits for it.
class BackgroundTask
{
public:
    struct Control
    {
        std::atomic<bool> cancel{ false };
        std::atomic<double> progress{ 0 }; // 0 to 1
    };
    using Work = std::function<void(Control &)>;

    explicit BackgroundTask(Work work, const ThreadStarter &start = {});
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;

    // Whether the work has ended, by finishing, by an error or by stopping when asked.
    bool finished();
    double progress() const { return m_control.progress.load(); }
    // Asks the work to stop; it does at its next look.
    void cancel() { m_control.cancel = true; }
    // Raises again what the work raised, once it has ended.
    void rethrowError() const;

private:
    void run();

    Work m_work;
    Control m_control;
    std::atomic<bool> m_finished{ false };
    std::exception_ptr m_error;
    std::thread m_thread;
    bool m_threadless = false;
};

} // namespace core
