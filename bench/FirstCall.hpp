#pragma once
// The first call of a fresh process, beside a benchmark's warm figures: the
// benchmark program starts itself again with `--first-call <name> <words...>`;
// that process sets up what a user's fresh session has before the action (its
// own main does that, as for the warm runs), runs the named action once, and
// prints the processor and wall time of that one call. The parent reads them
// back and reports them as counters of the benchmark.
//
//   int main(int argc, char** argv)
//   {
//       ... the session's set-up ...
//       if (const int rc = FirstCall::RunIfAsked(argc, argv); rc >= 0)
//           return rc;
//       ...
//   }
//   FirstCall::Action open("open", [](const std::vector<std::string>& words, FirstCall::Timer& timer) {
//       ... what comes before the action ...
//       timer.Start(); ... the action ...; timer.Stop();
//       return std::string(); // or why it failed
//   });
//   void BM_Open(benchmark::State& state) { ...warm runs...; FirstCall::Report(state, "open", {path}); }
//
// A program may instead print a table after its benchmarks: ReportTable runs
// each action in several fresh processes and gives the fastest, median and
// slowest wall and processor time (the process's own and that of the child
// processes it waited for, such as the PowerShell runs of a document batch),
// with the machine's load before and after, and the median of the wall time
// spent in the stand-in host's own calls where the action measures it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace FirstCall {

// The processor time of the whole process (every thread), its wall time and
// its first-touch page faults, from Start to Stop.
class Timer {
public:
    void Start()
    {
        faults_ = Faults();
        childCpu_ = ChildCpu();
        cpu_ = Cpu();
        wall_ = std::chrono::steady_clock::now();
    }
    void Stop()
    {
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
        cpuSeconds = Cpu() - cpu_;
        childCpuSeconds = ChildCpu() - childCpu_;
        faults = Faults() - faults_;
    }

    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    long faults = 0;
    double childCpuSeconds = 0.0; // of the child processes that ended and were waited for
    // The part of the wall time spent in the stand-in host's own calls, when
    // the action measures it (the host's record of its calls' time).
    double hostSeconds = 0.0;

private:
    static double Cpu()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    static long Faults()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }
    static double ChildCpu()
    {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    long faults_ = 0;
    double childCpu_ = 0.0;
    double cpu_ = 0.0;
    std::chrono::steady_clock::time_point wall_;
};

// Sets up and times the action once; gives "" or why it failed.
using Body = std::function<std::string(const std::vector<std::string>& words, Timer& timer)>;

inline std::map<std::string, Body>& Actions()
{
    static std::map<std::string, Body> actions;
    return actions;
}

// A named action a fresh process can be asked to run; made at namespace scope.
struct Action {
    Action(const char* name, Body body) { Actions()[name] = std::move(body); }
};

// In a process started with --first-call: runs the action and gives the exit
// code (0 when it ran); -1 otherwise, for the program to go on as usual.
inline int RunIfAsked(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--first-call") != 0) {
        return -1;
    }
    const auto found = Actions().find(argv[2]);
    if (found == Actions().end()) {
        std::fprintf(stderr, "first call: no action %s\n", argv[2]);
        return 2;
    }
    Timer timer;
    const std::string failed = found->second(std::vector<std::string>(argv + 3, argv + argc), timer);
    if (!failed.empty()) {
        std::fprintf(stderr, "first call: %s\n", failed.c_str());
        return 1;
    }
    // The one line the parent reads, on standard output.
    std::printf("first-call %.9f %.9f %ld %.9f %.9f\n", timer.cpuSeconds, timer.wallSeconds, timer.faults,
                timer.childCpuSeconds, timer.hostSeconds);
    std::fflush(stdout);
    return 0;
}

struct Figures {
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    long faults = 0;
    std::string error;            // empty when the fresh process ran the action
    double childCpuSeconds = 0.0; // that process's children's
    double hostSeconds = 0.0;     // of the wall time, in the stand-in host's calls
};

// Runs the action in a fresh process of this program and reads its figures.
inline Figures Measure(const std::string& name, const std::vector<std::string>& words)
{
    Figures f;
    std::vector<std::string> args = {"/proc/self/exe", "--first-call", name};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        f.error = std::strerror(errno);
        return f;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof(buffer))) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    if (spawned != 0) {
        f.error = std::strerror(spawned);
    } else if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        f.error = "the fresh process failed";
    } else {
        const std::size_t at = text.rfind("first-call ");
        if (at == std::string::npos || std::sscanf(text.c_str() + at, "first-call %lf %lf %ld %lf %lf", &f.cpuSeconds,
                                                   &f.wallSeconds, &f.faults, &f.childCpuSeconds, &f.hostSeconds) < 3) {
            f.error = "the fresh process gave no figures";
        }
    }
    return f;
}

// Measures the first call and puts it beside the state's warm figures.
inline void Report(benchmark::State& state, const std::string& name, const std::vector<std::string>& words)
{
    const Figures f = Measure(name, words);
    if (!f.error.empty()) {
        state.SkipWithError(("first call: " + f.error).c_str());
        return;
    }
    state.counters["first_cpu_ms"] = f.cpuSeconds * 1000.0;
    state.counters["first_wall_ms"] = f.wallSeconds * 1000.0;
    state.counters["first_faults"] = static_cast<double>(f.faults);
}

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg says.
inline std::string LoadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    double one = 0, five = 0, fifteen = 0;
    const bool read = f != nullptr && std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) == 3;
    if (f != nullptr) {
        std::fclose(f);
    }
    char text[64] = "?";
    if (read) {
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    }
    return text;
}

// The number of fresh processes per action: "--first-calls=N" taken out of
// the arguments (0 leaves the first calls out), else `fallback`; none when
// the benchmarks are only listed.
inline int TakeRunsOption(int& argc, char** argv, int fallback)
{
    const std::string flag = "--first-calls=";
    const std::string list = "--benchmark_list_tests";
    int runs = fallback;
    bool listing = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) {
            runs = std::atoi(argv[i] + flag.size());
            continue;
        }
        if (std::strncmp(argv[i], list.c_str(), list.size()) == 0) {
            const std::string value = argv[i] + list.size();
            listing = value.empty() || value == "=true" || value == "=1";
        }
        argv[out++] = argv[i];
    }
    argc = out;
    return listing ? 0 : runs;
}

// One line of ReportTable: an action, its words, and what this process does
// before each fresh process (may be empty).
struct TableRow {
    std::string name;
    std::vector<std::string> words;
    std::function<void()> prepare;
};

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        return 0.0;
    }
    return v.size() % 2 != 0 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each row's action in `runs` fresh processes; a table in milliseconds.
inline void ReportTable(const std::vector<TableRow>& rows, int runs)
{
    if (rows.empty() || runs <= 0) {
        return;
    }
    const std::string before = LoadAverage();
    std::printf("\nFirst call in a fresh process, %d processes each (ms; cpu: this process and its children):\n", runs);
    std::printf("%-28s %9s %9s %9s %9s %9s %9s %9s\n", "action", "wall min", "median", "max", "cpu min", "median",
                "max", "host med");
    for (const TableRow& row : rows) {
        std::vector<double> wall, cpu, host;
        for (int i = 0; i < runs; ++i) {
            if (row.prepare) {
                row.prepare();
            }
            const Figures f = Measure(row.name, row.words);
            if (!f.error.empty()) {
                std::printf("%-28s failed: %s\n", row.name.c_str(), f.error.c_str());
                break;
            }
            wall.push_back(f.wallSeconds * 1e3);
            cpu.push_back((f.cpuSeconds + f.childCpuSeconds) * 1e3);
            host.push_back(f.hostSeconds * 1e3);
        }
        if (wall.empty()) {
            continue;
        }
        const double hostMedian = Median(host);
        char hostText[16] = "-"; // not measured by this action
        if (hostMedian > 0.0) {
            std::snprintf(hostText, sizeof hostText, "%.1f", hostMedian);
        }
        std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9s\n", row.name.c_str(),
                    *std::min_element(wall.begin(), wall.end()), Median(wall),
                    *std::max_element(wall.begin(), wall.end()), *std::min_element(cpu.begin(), cpu.end()), Median(cpu),
                    *std::max_element(cpu.begin(), cpu.end()), hostText);
    }
    std::printf("load average (1, 5, 15 min) before: %s, after: %s; %ld processors\n", before.c_str(),
                LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
}

} // namespace FirstCall
