/*
 * Provides the process, port and clip helpers of the RTMP tests and, on top of them, an nginx run
 * from a temporary folder. Spawn returns at once and leaves the child to be reaped, usually
 * through WaitChild, while RunCapture goes through the shell and waits for the end.
 * NginxServer::Start fills in a configuration template, spawns nginx and polls until the port
 * accepts; _pid is positive only while there is a child for Stop to end.
 */
#include "NginxServer.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {
const char *kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

// Makes a real connection and drops it at once, so it suits only a server that outlives its first
// client.
bool accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. Nothing
// holds the port after the close, so callers must be ready to retry with another.
uint16_t FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sv-rtmp-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string; a failure is returned as an
    // empty path.
    char *made = ::mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Captures stdout only, unless the command redirects stderr itself. When popen fails, *status is
// left untouched, so callers set it to a failing value first.
std::string RunCapture(const std::string &command, int *status) {
    std::string out;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int s = ::pclose(p);
    if (status)
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

// argv[0] must be a path, since posix_spawn does not search PATH. With outFd, the child's stdout
// goes to a pipe whose read end the caller must close.
pid_t Spawn(const std::vector<std::string> &argv, int *outFd) {
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (outFd) {
        if (::pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy of the write end; otherwise a reader would never see end of
    // file after the child exits.
    if (outFd) {
        ::close(pipeFds[1]);
        *outFd = pipeFds[0];
    }
    return pid;
}

const std::string &TestClip() {
    // Encoded once per process and then shared, and a failure is remembered as an empty path. At
    // 20 frames a second for 5 s it has 100 frames, with a key frame at least every 20, that is
    // each second.
    static const std::string path = [] {
        std::string made = MakeTempFolder() + "/clip.mp4";
        int status = -1;
        RunCapture("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=24000 -f lavfi -i "
                   "testsrc=size=480x360:rate=20 -t 5 -ac 2 -c:a aac -c:v libx264 -g 20 -pix_fmt yuv420p '" +
                       made + "' 2>&1",
                   &status);
        return status == 0 ? made : std::string();
    }();
    return path;
}

// Gives the exit code, or 128 plus the signal number: a child ended by SIGTERM (15) gives 143. A
// failed waitpid and an overrun both give -1. The child is polled before the clock is checked, so
// one that has already ended is collected even with a bound of 0.
int WaitChild(pid_t pid, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

NginxServer::~NginxServer() {
    // nginx must be gone before the folder it runs in is removed.
    Stop();
    if (!_dir.empty())
        std::filesystem::remove_all(_dir);
}

bool NginxServer::Start(std::string &error) {
    if (!std::filesystem::exists("/usr/sbin/nginx") || !std::filesystem::exists(kModule)) {
        error = "nginx or its RTMP module is not installed (scripts/setup installs them)";
        return false;
    }
    _dir = MakeTempFolder();
    // nginx opens logs/error.log under this folder but does not create the directory.
    std::filesystem::create_directories(_dir + "/logs");
    std::ifstream in(std::string(SV_RTMP_TEST_DIR) + "/nginx.conf.in");
    std::stringstream text;
    text << in.rdbuf();
    std::string conf = text.str();
    // A port taken between the probe and nginx's bind makes nginx exit: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        _port = FreeLoopbackPort();
        // Each attempt starts from the untouched template because the port changes. Both
        // placeholders must be in it: replace throws if find returns npos. The counts 8 and 6 are
        // the placeholders' lengths.
        std::string c = conf;
        c.replace(c.find("@MODULE@"), 8, kModule);
        c.replace(c.find("@PORT@"), 6, std::to_string(_port));
        std::ofstream(_dir + "/nginx.conf") << c;
        _pid = Spawn({"/usr/sbin/nginx", "-p", _dir, "-c", "nginx.conf", "-e", "logs/error.log"});
        if (_pid < 0) {
            error = "cannot start nginx";
            return false;
        }
        auto deadline = std::chrono::steady_clock::now() + sv::test::waitDuration(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (accepts(_port))
                return true;
            int status;
            // An exit counts as a failed start, so nginx has to stay in the foreground as this
            // very process.
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Ends an nginx that ran but never accepted, before _pid is overwritten; after an early
        // exit it does nothing.
        Stop();
    }
    error = "nginx did not come up; see " + _dir + "/logs/error.log";
    return false;
}

void NginxServer::Stop() {
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        // Allows 20 s for an orderly end, after which WaitChild kills it. A second Stop finds -1
        // and does nothing.
        WaitChild(_pid, 20);
        _pid = -1;
    }
}

// The path has to bring its own leading slash, and the port is known only after Start.
std::string NginxServer::Url(const std::string &path) const {
    return "rtmp://127.0.0.1:" + std::to_string(_port) + path;
}
