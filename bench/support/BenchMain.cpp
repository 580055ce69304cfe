#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// The measurements' entry, as Google Benchmark's own but for its exit
// status: there a measurement that gives up (SkipWithError) is shown and the
// process still ends with 0, so a script or test that runs one cannot tell.
namespace {

// Shows the runs as the command line asks and notes whether one failed.
class FailureTally : public benchmark::BenchmarkReporter {
public:
    explicit FailureTally(benchmark::BenchmarkReporter* shown) : mShown(shown) {}

    bool ReportContext(const Context& context) override { return mShown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            mFailed = mFailed || run.error_occurred;
        mShown->ReportRuns(runs);
    }
    void Finalize() override { mShown->Finalize(); }

    bool failed() const { return mFailed; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> mShown;
    bool mFailed = false;
};

}  // namespace

// Exit status 1 when a measurement reported an error or none matched the
// filter.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureTally tally(benchmark::CreateDefaultDisplayReporter());
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&tally);
    benchmark::Shutdown();
    return matched > 0 && !tally.failed() ? 0 : 1;
}
