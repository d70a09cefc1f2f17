#pragma once
// A test program run as a child process, its standard output and error going to files, with
// waits for what it prints and for its end. Every wait is bounded in real time by a limit
// that a correct program never nears; a child that overruns it is killed, so a test never
// hangs on one.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

extern char** environ;

namespace ormidon::test {

class ChildProgram {
  public:
    static constexpr std::chrono::seconds kLimit{60};

    // Starts `program` with `arguments`, in this environment with `variables` ("NAME=value")
    // put first (they win); its output goes to `printed` and `errors`. Started() tells.
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                 std::filesystem::path printed, std::filesystem::path errors,
                 const std::vector<std::string>& variables = {})
        : printed_(std::move(printed)), errors_(std::move(errors)) {
        posix_spawn_file_actions_t files;
        if (posix_spawn_file_actions_init(&files) != 0) return;
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, printed_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> texts{program};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment(variables);
        for (char** variable = environ; *variable != nullptr; ++variable)
            environment.emplace_back(*variable);
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ChildProgram() {
        if (pid_ != 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid_ != 0; }
    pid_t Pid() const { return pid_; }
    std::string Printed() const { return ReadFile(printed_); }
    std::string Errors() const { return ReadFile(errors_); }

    // Waits until the child has printed `text`; false when it ended or the limit passed first.
    bool WaitForPrinted(const std::string& text) {
        const auto limit = std::chrono::steady_clock::now() + kLimit;
        while (Printed().find(text) == std::string::npos) {
            if (Ended() || std::chrono::steady_clock::now() > limit) {
                return Printed().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits for the child's end and gives its wait status; none when the limit passed (the
    // child is then killed).
    std::optional<int> WaitForEnd() {
        const auto limit = std::chrono::steady_clock::now() + kLimit;
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > limit) {
                ::kill(pid_, SIGKILL);
                int status = 0;
                ::waitpid(pid_, &status, 0);
                status_ = status;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status_;
    }

  private:
    bool Ended() {
        if (status_ || pid_ == 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }

    std::filesystem::path printed_;
    std::filesystem::path errors_;
    pid_t pid_ = 0;
    std::optional<int> status_;
};

}  // namespace ormidon::test
