// The helper threads the mesh build shares its work with.
#include "HelperThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts how often each of `count` items is taken by whoever runs the work.
struct CountedItems
{
    explicit CountedItems(size_t count = 200) : hits(count) {}
    void operator()()
    {
        for (size_t k = next++; k < hits.size(); k = next++)
            ++hits[k];
    }
    bool eachTakenOnce() const
    {
        for (const auto& hit : hits)
            if (hit != 1)
                return false;
        return true;
    }
    std::atomic<size_t> next{0};
    std::vector<std::atomic<int>> hits;
};

} // namespace

// Round after round, however late the helpers wake: a helper that joined a work must not run it
// again, nor miss the next one, and the call must not return while a helper is still in it.
TEST(HelperThreads, EveryItemIsTakenOnceRoundAfterRound)
{
    for (int round = 0; round < 300; ++round) {
        CountedItems items(size_t(1 + round % 7) * 50);
        shareWork(items);
        ASSERT_TRUE(items.eachTakenOnce()) << "round " << round;
    }
}

// With more than one core, the helpers do take part.
TEST(HelperThreads, HelpersTakePartWhereThereAreCores)
{
    if (usableCores() < 2)
        GTEST_SKIP() << "one core: the work runs on the calling thread alone";
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> next{0};
    auto work = [&] {
        for (int k = next++; k < 100; k = next++) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    shareWork(work);
    EXPECT_GE(threads.size(), 2u);
}

// Work shared from within shared work runs where it is (a helper waiting for its own share to
// end would wait for itself), and several threads sharing at once all finish.
TEST(HelperThreads, NestedSharesAndSharesFromSeveralThreadsAllFinish)
{
    auto outerWork = [] {
        std::atomic<int> next{0};
        std::vector<CountedItems> inner(8);
        auto outer = [&] {
            for (int k = next++; k < 8; k = next++) {
                // Late, so that the caller may have run out of items and be waiting meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                shareWork(inner[k]);
            }
        };
        shareWork(outer);
        for (const auto& items : inner)
            if (!items.eachTakenOnce())
                return false;
        return true;
    };
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> callers;
        std::atomic<int> finished{0};
        for (int c = 0; c < 3; ++c)
            callers.emplace_back([&] { finished += outerWork() ? 1 : 0; });
        for (auto& caller : callers)
            caller.join();
        ASSERT_EQ(finished, 3) << "round " << round;
    }
}
