#pragma once

#include <functional>
#include <string>

namespace bench {

// What one case reports: the lines it produced and the bytes it knows it must hold anyway
// (the bitmap), so that the memory per line can be told apart from the image.
struct Outcome
{
    double seconds = 0; // of the measured work alone, without making the input
    long long lines = 0;
    long long fixedBytes = 0;
    std::string note;
    // What the command estimated it would allocate before it began, and the peak of what it
    // did allocate (resident memory above the start of the command); 0 where none was made.
    long long estimateBytes = 0;
    long long commandPeakBytes = 0;
};

// What runCase measured; ran is false for a case left out or failed.
struct Figures
{
    bool ran = false;
    double seconds = 0;
    long long lines = 0;
    double bytesPerLine = 0;
};

// Runs the case in a child process of its own, so that its peak memory is its own, and prints
// one line: name, wall time, lines, peak memory, memory per line above the bitmap, and where
// the command estimated its memory, that estimate beside the peak above the bitmap.
Figures runCase(const std::string &name, const std::function<Outcome()> &body);

// From now on runCase runs only the cases whose name contains text.
void onlyCasesContaining(const std::string &text);

// Resident memory of this process now, in bytes.
long long residentBytes();

// Measures the peak of resident memory from now on: resets the system's high-water mark and
// gives the resident bytes now. peakSince then gives the peak above them.
long long startPeak();
long long peakSince(long long start);

// Seconds since an arbitrary start, monotonic.
double now();

} // namespace bench
