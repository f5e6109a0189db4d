// fork/exec of the player with its output captured in files.
#include "support/RunProgram.h"

#include "support/TempFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gf1::test {

// Starts the player in a child process whose standard output and error go to two temporary files
// and whose input is empty, waits for it to end, then reads both files back. Files can take long
// output, where a full pipe would stall the child while the parent waits.
ProgramRun runGf1play(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    TempFile out({}, ".out"), err({}, ".err");
    pid_t pid = ::fork();
    if (pid == 0) {
        int o = ::open(out.path().c_str(), O_WRONLY | O_TRUNC);
        int e = ::open(err.path().c_str(), O_WRONLY | O_TRUNC);
        int n = ::open("/dev/null", O_RDONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::dup2(n, 0);
        for (const std::string& entry : env) {
            // The split is at the first =, so a value may contain more of them, and NAME= sets an
            // empty value instead of unsetting.
            auto eq = entry.find('=');
            if (eq == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        std::string binary = GF1PLAY_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        // execv returns only on failure; _exit then ends the child without running the test
        // process's destructors or exit handlers.
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal gives 128 plus its number, as in a shell: 11 becomes 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto text = [](const std::string& path) {
        auto bytes = readWholeFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(out.path());
    run.err = text(err.path());
    return run;
}

} // namespace gf1::test
