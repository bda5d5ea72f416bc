/*
 * Launches a program as a child process and turns its run into a ProgramResult. The command line
 * and environment are built first, then fork and execve start the child with its stdout and stderr
 * tied to two pipes. The parent drains both pipes together until they close or the deadline
 * passes, and reaps the child last. The remaining helpers give tests a scratch directory and the
 * asset pack's path.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace e2e {

ProgramResult runVelmora(const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv, const std::string& workDir,
                         int timeoutSeconds) {
    return runProgram(VELMORA_BINARY, args, extraEnv, workDir, timeoutSeconds);
}

ProgramResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv, const std::string& workDir,
                         int timeoutSeconds) {
    ProgramResult r;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;

    // argStore owns the bytes argv points into, so it must not grow once the pointers are taken;
    // envStore and envp work the same way.
    std::vector<std::string> argStore{binary};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    // `extraEnv` replaces inherited variables of the same name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extraEnv) replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced) envStore.push_back(entry);
    }
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The arrays are complete before the fork, so the child has only system calls to make before
    // execve.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        close(outPipe[1]);
        close(errPipe[1]);
        // A failed chdir shows up as exit status 126 and a failed execve as 127. _exit keeps the
        // child from flushing stdio buffers copied from the test process.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held a write end, read would not report end of file and the loop would last
    // until the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // When the wait runs out no revents are set, and the next pass finds no time left and
        // kills the child.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, the timeout's SIGKILL included, keeps exitStatus at -1.
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    return r;
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "velmora-e2e-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
    // removes nothing.
    if (mkdtemp(templ.data())) path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    const std::string p = (std::filesystem::path(path_) / name).string();
    // The temporary stream closes at the end of this statement, so the file is written out before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

std::string assetPack() {
    std::error_code ec;
    const std::filesystem::path pack = VELMORA_ASSET_DIR;
    // A pack directory without its .complete marker counts as no pack.
    return std::filesystem::exists(pack / ".complete", ec) ? pack.string() : std::string();
}

}  // namespace e2e
