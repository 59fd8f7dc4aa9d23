#include <benchmark/benchmark.h>

#include <memory>
#include <tuple>
#include <vector>

#include "platform/reactive/CurrentValueSubject.h"

namespace {

using namespace glimmora::reactive;

// One send reaching every subscriber of a published value.
void BM_SendToSubscribers(benchmark::State& state) {
    Published<int> value(0);
    std::vector<Cancellable> subscriptions;
    long long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        subscriptions.push_back(value.sink([&sum](const int& v) { sum += v; }));
    }
    int n = 0;
    for (auto _ : state) {
        value.send(++n);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendToSubscribers)->Arg(1)->Arg(8);

// A send through a typical model chain: map, removeDuplicates, combineLatest, sink.
void BM_SendThroughChain(benchmark::State& state) {
    Published<int> progress(0);
    Published<bool> finished(false);
    long long sum = 0;
    Cancellable subscription = combineLatest(progress.publisher().map([](int v) { return v / 2; }).removeDuplicates(),
                                             finished.publisher())
                                   .sink([&sum](const std::tuple<int, bool>& t) { sum += std::get<0>(t); });
    int n = 0;
    for (auto _ : state) {
        progress.send(++n);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendThroughChain);

// Several threads sending to one published value with one subscriber. The fixture is
// made by thread 0 before, and dropped after, the loop, which all threads enter together.
void BM_ContendedSend(benchmark::State& state) {
    static std::unique_ptr<Published<int>> value;
    static Cancellable subscription;
    static long long sum = 0;
    if (state.thread_index() == 0) {
        value = std::make_unique<Published<int>>(0);
        subscription = value->sink([](const int& v) { sum += v; });
    }
    for (auto _ : state) {
        value->send(1);
    }
    if (state.thread_index() == 0) {
        subscription.cancel();
        value.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContendedSend)->Threads(1)->Threads(4);

// Subscribing to a published value and cancelling again.
void BM_SubscribeAndCancel(benchmark::State& state) {
    Published<int> value(0);
    for (auto _ : state) {
        Cancellable c = value.sink([](const int& v) { benchmark::DoNotOptimize(v); });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubscribeAndCancel);

}  // namespace
