#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "sim/LinePrinter.h"

namespace {

// Printing to a reader that stopped reading never waits: the lines that fit the bound are held
// (with what the pipe took, no more), the rest counted, and once the reader reads on it gets
// the held lines in order and, where lines were left out, how many. A stop while the reader
// still does not read ends at once.
TEST(LinePrinter, AReaderThatStopsReadingHoldsUpNeitherThePrintsNorTheStop) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[0], F_SETPIPE_SZ, 4096);
    const int pipeBytes = fcntl(ends[0], F_GETPIPE_SZ);
    ASSERT_GT(pipeBytes, 0);
    const std::string filler(99, 'x');
    constexpr int kLines = 2 * ormidon::sim::LinePrinter::kHeldBytes / 100;
    // Line i: its number in 6 digits and filler, 99 characters.
    const auto lineOf = [&filler](int i) {
        const std::string number = std::to_string(i);
        return std::string(6 - number.size(), '0') + number + filler.substr(6);
    };
    {
        ormidon::sim::LinePrinter printer(ends[1]);
        for (int i = 0; i < kLines; ++i) printer.Print(lineOf(i));
        // Read until every line is either there or counted in a note where it was left out.
        std::string read;
        int next = 0;
        int notes = 0;
        std::size_t printedBytes = 0;
        std::size_t at = 0;
        char buffer[65536];
        pollfd ready{ends[0], POLLIN, 0};
        while (next < kLines && poll(&ready, 1, 5000) == 1) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            read.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = read.find('\n', at)) != std::string::npos; at = end + 1) {
                const std::string line = read.substr(at, end - at);
                int left = 0;
                if (std::sscanf(line.c_str(), "ormidon-sim: %d lines not printed", &left) == 1) {
                    ASSERT_EQ(line, "ormidon-sim: " + std::to_string(left) +
                                        " lines not printed: nobody read them");
                    next += left;
                    ++notes;
                } else {
                    ASSERT_EQ(line, lineOf(next)) << at;
                    ++next;
                    printedBytes += line.size() + 1;
                }
            }
        }
        EXPECT_EQ(next, kLines);
        EXPECT_GE(notes, 1);
        EXPECT_LE(printedBytes,
                  ormidon::sim::LinePrinter::kHeldBytes + static_cast<std::size_t>(pipeBytes));

        for (int i = 0; i < kLines; ++i) printer.Print(filler);
        printer.Stop();
    }
    close(ends[0]);
    close(ends[1]);
}

// A line longer than the bound, with nothing else to write, is told of at once: the note
// does not wait for the next line or the stop.
TEST(LinePrinter, ALineLongerThanTheBoundIsToldOfAtOnce) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    {
        ormidon::sim::LinePrinter printer(ends[1]);
        printer.Print(std::string(ormidon::sim::LinePrinter::kHeldBytes, 'x'));
        std::string read;
        char buffer[4096];
        pollfd ready{ends[0], POLLIN, 0};
        while (read.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            read.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(read, "ormidon-sim: 1 lines not printed: nobody read them\n");
        printer.Stop();
    }
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
