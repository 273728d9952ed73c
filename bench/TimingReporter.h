#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace marbletray::bench {

/// The console report, keeping the real time of every run in milliseconds so that a
/// subclass can print the goals beside the figures once the runs are done.
class TimingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                const double toMs = run.time_unit == benchmark::kMillisecond   ? 1.0
                                    : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                               : 1e-6;
                m_ms[run.benchmark_name()] = run.GetAdjustedRealTime() * toMs;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    std::map<std::string, double> m_ms;
};

} // namespace marbletray::bench
