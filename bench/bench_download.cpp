// Download throughput against a loopback server: one transfer with the worker's rules (libcurl,
// temporary file, rename) beside `curl -o` of the same file from the same server, and five at once
// beside five curl processes. Compare bytes_per_second of the pairs in one run.
#include "download/FileFetch.h"
#include "platform/http/CurlTransfer.h"
#include "support/HttpTestServer.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr std::int64_t kFileBytes = 64LL << 20;

kalimo::test::HttpTestServer& server() {
    static kalimo::test::HttpTestServer s(3600 * 1000);
    return s;
}

// A folder of this run, removed with its files when the program ends.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("kalimo-bench-download-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path scratch() {
    static Scratch s;
    return s.dir;
}

std::string fileUrl() { return server().url("/file/" + std::to_string(kFileBytes)); }

void fetchOnce(kalimo::Transfer& transfer, const fs::path& target, benchmark::State& state) {
    fs::remove(target);  // a present file of the same size would be skipped
    kalimo::FetchProgress progress;
    kalimo::FetchResult r = kalimo::fetchFile(transfer, fileUrl(), target, progress);
    if (r.outcome != kalimo::FetchOutcome::Done) state.SkipWithError(r.reason.c_str());
}

pid_t spawnCurl(const fs::path& target) {
    std::string url = fileUrl();
    std::string out = target.string();
    std::vector<char*> argv{const_cast<char*>("curl"), const_cast<char*>("-s"), const_cast<char*>("-f"),
                            const_cast<char*>("--noproxy"), const_cast<char*>("*"), const_cast<char*>("-o"),
                            out.data(), url.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool waitOk(pid_t pid) {
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_FetchOne(benchmark::State& state) {
    kalimo::platform::CurlTransfer transfer;
    for (auto _ : state) fetchOnce(transfer, scratch() / "one.bin", state);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CurlOne(benchmark::State& state) {
    for (auto _ : state)
        if (!waitOk(spawnCurl(scratch() / "curl-one.bin"))) state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_FetchFive(benchmark::State& state) {
    std::vector<std::unique_ptr<kalimo::platform::CurlTransfer>> transfers;
    for (int i = 0; i < 5; ++i) transfers.push_back(std::make_unique<kalimo::platform::CurlTransfer>());
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int i = 0; i < 5; ++i)
            workers.emplace_back([&, i] { fetchOnce(*transfers[static_cast<std::size_t>(i)], scratch() / ("five-" + std::to_string(i)), state); });
        for (auto& w : workers) w.join();
    }
    state.SetBytesProcessed(state.iterations() * 5 * kFileBytes);
}

void BM_CurlFive(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<pid_t> pids;
        for (int i = 0; i < 5; ++i) pids.push_back(spawnCurl(scratch() / ("curl-five-" + std::to_string(i))));
        bool ok = true;
        for (pid_t p : pids) ok = waitOk(p) && ok;
        if (!ok) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * 5 * kFileBytes);
}

BENCHMARK(BM_CurlOne)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FetchOne)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlFive)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_FetchFive)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
