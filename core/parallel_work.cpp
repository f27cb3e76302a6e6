#include "parallel_work.h"

#include <exception>
#include <vector>

namespace core {

std::size_t workerCount()
{
    const unsigned threads = std::thread::hardware_concurrency();
    return threads == 0 ? 1 : threads;
}

void runParts(
        std::size_t parts, const std::function<void(std::size_t)> &work, const ThreadStarter &start)
{
    std::vector<std::exception_ptr> errors(parts);
    const auto runPart = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> here; // the parts no thread could be started for
    threads.reserve(parts);
    here.reserve(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            const std::function<void()> job = [&runPart, part] { runPart(part); };
            threads.push_back(start ? start(job) : std::thread(job));
        } catch (...) {
            // No thread (std::system_error), or no memory to give it its work.
            here.push_back(part);
        }
    }
    if (parts > 0)
        runPart(0);
    for (const std::size_t part : here)
        runPart(part);
    for (std::thread &thread : threads)
        if (thread.joinable())
            thread.join();
    for (const std::exception_ptr &error : errors)
        if (error)
            std::rethrow_exception(error);
}

BackgroundTask::BackgroundTask(Work work, const ThreadStarter &start) : m_work(std::move(work))
{
    try {
        const std::function<void()> job = [this] { run(); };
        m_thread = start ? start(job) : std::thread(job);
    } catch (...) {
        // No thread (std::system_error), or no memory to give it its work: it runs when the
        // caller first looks.
        m_threadless = true;
    }
}

BackgroundTask::~BackgroundTask()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundTask::run()
{
    try {
        m_work(m_control);
    } catch (...) {
        m_error = std::current_exception();
    }
    m_finished = true;
}

bool BackgroundTask::finished()
{
    if (m_threadless && !m_finished)
        run();
    if (m_finished && m_thread.joinable())
        m_thread.join();
    return m_finished;
}

void BackgroundTask::rethrowError() const
{
    if (m_finished && m_error)
        std::rethrow_exception(m_error);
}

} // namespace core
