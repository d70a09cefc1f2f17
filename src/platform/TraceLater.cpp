#include "platform/TraceLater.h"

#include <mutex>
#include <utility>

namespace ormidon {
namespace {

// A few lines at most wait: a program without a trace file never takes them.
constexpr std::size_t kKept = 32;

std::mutex g_mutex;
std::vector<std::string> g_lines;

}  // namespace

void TraceLater(std::string line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_lines.size() < kKept) g_lines.push_back(std::move(line));
}

std::vector<std::string> TakeTraceLines() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_lines, {});
}

}  // namespace ormidon
