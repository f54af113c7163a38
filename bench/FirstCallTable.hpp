#pragma once
// The first call of an action in a fresh process, beside a benchmark's warm
// figures. A benchmark program registers its actions (a set-up that is not
// timed and the action itself) and calls RunFirstCallChild at the top of its
// main: started again with "--first-call=<name>", the program only sets the
// action up, runs it once and prints its wall time and processor time (this
// process's threads and every child process it waited for), then ends.
// ReportFirstCalls starts such a fresh process `runs` times per action (an
// action's `prepare`, when it has one, runs in the benchmark's own process
// before each) and prints the fastest, the median and the slowest, with the
// machine's load average before and after.
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace BenchFirstCall {

struct Action {
    std::string name;
    std::function<bool()> setUp;   // false: the action can't run (it says why on stderr)
    std::function<bool()> act;     // false: the action failed
    std::function<void()> prepare; // in the parent, before each fresh process; may be empty
};

inline std::vector<Action>& Actions()
{
    static std::vector<Action> actions;
    return actions;
}

inline void Register(std::string name, std::function<bool()> setUp, std::function<bool()> act,
                     std::function<void()> prepare = {})
{
    Actions().push_back({std::move(name), std::move(setUp), std::move(act), std::move(prepare)});
}

inline double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline std::string LoadAverage()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char line[128] = {};
    if (f != nullptr) {
        if (std::fgets(line, sizeof line, f) == nullptr)
            line[0] = '\0';
        std::fclose(f);
    }
    std::string text(line);
    const std::size_t third = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 3 && at != std::string::npos; ++i)
            at = text.find(' ', at + 1);
        return at;
    }();
    return third == std::string::npos ? text : text.substr(0, third);
}

// In a program started with "--first-call=<name>": runs that action once and
// returns the exit code for main; -1 in any other run.
inline int RunFirstCallChild(int argc, char** argv)
{
    const std::string flag = "--first-call=";
    if (argc != 2 || std::strncmp(argv[1], flag.c_str(), flag.size()) != 0)
        return -1;
    const std::string name = argv[1] + flag.size();
    for (const Action& action : Actions()) {
        if (action.name != name)
            continue;
        if (!action.setUp())
            return 2;
        const double cpu0 = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
        const auto wall0 = std::chrono::steady_clock::now();
        const bool ok = action.act();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        std::printf("first-call %s %.6f %.6f\n", name.c_str(), wall, cpu);
        std::fflush(stdout);
        return ok ? 0 : 3;
    }
    std::fprintf(stderr, "no first-call action %s\n", name.c_str());
    return 2;
}

struct Figures {
    std::vector<double> wall, cpu;
};

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One fresh process of this program for the action; false when it failed.
inline bool RunOnce(const std::string& name, double& wall, double& cpu)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    const std::string command = "'" + std::string(self, static_cast<std::size_t>(n)) + "' --first-call=" + name;
    std::FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return false;
    char line[512];
    bool found = false;
    const std::string tag = "first-call " + name + " ";
    while (std::fgets(line, sizeof line, child) != nullptr) {
        if (std::strncmp(line, tag.c_str(), tag.size()) == 0)
            found = std::sscanf(line + tag.size(), "%lf %lf", &wall, &cpu) == 2;
    }
    return ::pclose(child) == 0 && found;
}

// Runs every registered action `runs` times, each in a fresh process, and
// prints a table in milliseconds.
inline void ReportFirstCalls(int runs)
{
    if (Actions().empty())
        return;
    const std::string before = LoadAverage();
    std::printf("\nFirst call in a fresh process, %d processes each (ms; cpu: this process and its children):\n", runs);
    std::printf("%-28s %9s %9s %9s %9s %9s %9s\n", "action", "wall min", "median", "max", "cpu min", "median", "max");
    for (const Action& action : Actions()) {
        Figures f;
        for (int i = 0; i < runs; ++i) {
            double wall = 0, cpu = 0;
            if (action.prepare)
                action.prepare();
            if (!RunOnce(action.name, wall, cpu)) {
                std::printf("%-28s failed\n", action.name.c_str());
                break;
            }
            f.wall.push_back(wall * 1e3);
            f.cpu.push_back(cpu * 1e3);
        }
        if (f.wall.empty())
            continue;
        std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", action.name.c_str(),
                    *std::min_element(f.wall.begin(), f.wall.end()), Median(f.wall),
                    *std::max_element(f.wall.begin(), f.wall.end()), *std::min_element(f.cpu.begin(), f.cpu.end()),
                    Median(f.cpu), *std::max_element(f.cpu.begin(), f.cpu.end()));
    }
    std::printf("load average (1, 5, 15 min) before: %s, after: %s; %ld processors\n", before.c_str(),
                LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));
}

// The number of fresh processes per action: "--first-calls=N" taken out of
// the arguments (0 leaves the first calls out), else `fallback`.
inline int TakeRunsOption(int& argc, char** argv, int fallback)
{
    const std::string flag = "--first-calls=";
    int runs = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0)
            runs = std::atoi(argv[i] + flag.size());
        else
            argv[out++] = argv[i];
    }
    argc = out;
    return runs;
}

} // namespace BenchFirstCall
