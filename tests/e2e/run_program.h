// Runs the built `velmora` as a child process and collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ProgramResult {
    int exitStatus = -1;  // -1: killed or not started
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs VELMORA_BINARY with `args`; the child gets this process's environment plus `extraEnv`
// ("NAME=value") and runs in `workDir` (this process's directory when empty). A child still
// running after `timeoutSeconds` is killed.
ProgramResult runVelmora(const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {},
                         const std::string& workDir = {}, int timeoutSeconds = 300);
// The same for another build of the program.
ProgramResult runProgram(const std::string& binary, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {},
                         const std::string& workDir = {}, int timeoutSeconds = 300);

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes `text` to a file in the directory and returns its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The asset pack the tests run on; empty when this build has none (the tests that need one fail).
std::string assetPack();

}  // namespace e2e
