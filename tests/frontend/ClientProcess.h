#pragma once

// The `vexor` binary as a child process of a test, its output in a log file.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexor::frontend::testing {

// One client process; killed if the test leaves it running.
class ClientProcess {
  public:
    // Output goes to `home`/`logName`.
    ClientProcess(std::vector<std::string> args, const std::filesystem::path& home,
                  const char* logName = "client.log") {
        args.insert(args.begin(), VEXOR_CLIENT_BINARY);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The user's own config and data stay out of the run.
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                        "XDG_DATA_HOME=" + (home / "data").string(),
                                        "HOME=" + home.string()};
        // The sanitizers' settings (a suppression file) reach the client too.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        }
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string log = (home / logName).string();
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // The test's own sockets (the router's listener) stay with the test.
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        if (posix_spawn(&_pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~ClientProcess() {
        if (_pid > 0 && !_status) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }

    bool Started() const { return _pid > 0; }
    void Signal(int signal) { kill(_pid, signal); }
    // The exit code once the process ended within `seconds`; -1 for a
    // signal death or still running.
    int Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!_status && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid)
                _status = status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return _status && WIFEXITED(*_status) ? WEXITSTATUS(*_status) : -1;
    }

  private:
    pid_t _pid = -1;
    std::optional<int> _status;
};

}  // namespace vexor::frontend::testing
