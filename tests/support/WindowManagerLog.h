#pragma once
// What the display's window manager wrote to its log since this was made, when the test's
// script names the log (ORMIDON_WM_LOG); nothing otherwise. A window manager started anew
// began a new log: then all of it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ormidon::test {

class WindowManagerLog {
  public:
    WindowManagerLog() {
        if (const char* log = std::getenv("ORMIDON_WM_LOG")) {
            m_path = log;
            std::error_code error;
            m_start = std::filesystem::file_size(m_path, error);
            if (error) m_start = 0;
        }
    }

    std::string WrittenSince() const {
        if (m_path.empty()) return {};
        std::ifstream in(m_path);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.size() >= m_start ? text.substr(m_start) : text;
    }

  private:
    std::string m_path;
    std::uintmax_t m_start = 0;
};

}  // namespace ormidon::test
