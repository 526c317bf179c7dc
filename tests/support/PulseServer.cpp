#include "PulseServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace sv::test {

namespace {

// The priority the server gives its sink's thread.
constexpr const char *kRealtimePriority = "5";

// Runs a program with arguments, no shell; answers its exit status (-1 when it could not run).
int run(const std::vector<std::string> &args, bool quiet = true) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
        }
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PulseServer::PulseServer(bool realtimeMain) {
    if (const char *old = std::getenv("XDG_RUNTIME_DIR")) {
        hadRuntime_ = true;
        previousRuntime_ = old;
    }
    char pattern[] = "/tmp/sv-pulse-XXXXXX";
    if (!::mkdtemp(pattern)) {
        error_ = "cannot make a runtime folder";
        return;
    }
    runtimeDir_ = pattern;
    ::chmod(runtimeDir_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    ::unsetenv("PULSE_SERVER");
    const int started = run({"pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n",
                             "--load=module-native-protocol-unix auth-anonymous=1",
                             std::string("--load=module-null-sink sink_name=") + kSink + " rate=44100",
                             "--load=module-always-sink"});
    if (started == 127 || started == -1) {
        error_ = "pulseaudio is not installed (scripts/setup installs it)";
        return;
    }
    // The daemon answers once its socket is up; give it a few seconds on a busy machine.
    for (int i = 0; i < 100 && !ok_; ++i) {
        ok_ = run({"pactl", "info"}) == 0;
        if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ok_) {
        error_ = "pulseaudio did not start (exit " + std::to_string(started) + ")";
        return;
    }
    run({"pactl", "set-default-sink", kSink});
    run({"pactl", "set-default-source", std::string(kSink) + ".monitor"});
    if (realtimeMain) {
        // Set once it runs: the daemon puts its own main thread back on normal scheduling as it
        // starts. Only that thread (its id is the process id); the sink's thread keeps its own.
        std::ifstream pidFile(runtimeDir_ + "/pulse/pid");
        long pid = 0;
        if (pidFile >> pid && pid > 0)
            realtimeMain_ = run({"chrt", "--rr", "-p", kRealtimePriority, std::to_string(pid)}) == 0;
    }
}

PulseServer::~PulseServer() {
    if (ok_) run({"pactl", "exit"});
    std::error_code ec;
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ec);
    if (hadRuntime_) ::setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace sv::test
