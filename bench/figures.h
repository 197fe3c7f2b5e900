// The report of the micro-benchmarks: Google Benchmark's table goes to
// standard error and each benchmark's repetitions are kept, so that a
// program prints on standard output only its figure lines, a measurement set
// against its baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace bench {

class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(isatty(STDERR_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[name_of(run)].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // The median time per iteration (in the benchmark's unit) of the
    // repetitions of `name` ("BM_Function" or "BM_Function/arg"); 0 when it
    // did not run.
    double median(const std::string &name)
    {
        std::vector<double> &times = times_[name];
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

private:
    static std::string name_of(const Run &run)
    {
        const std::string &args = run.run_name.args;
        return run.run_name.function_name + (args.empty() ? "" : "/" + args);
    }
    std::map<std::string, std::vector<double>> times_;
};

// Runs the registered benchmarks, the repetitions of different benchmarks
// in random turns (unless the command line says otherwise) so that a busy
// machine weighs on a measurement and its baseline alike; then hands the
// medians of `measured` and `baseline` to `print` when both ran.
template <typename Print>
void run_figure(int argc, char **argv, const std::string &measured, const std::string &baseline, Print print)
{
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double value = reporter.median(measured), base = reporter.median(baseline);
    if (value > 0 && base > 0)
        print(value, base);
}

} // namespace bench
