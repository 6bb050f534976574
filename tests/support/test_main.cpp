// The entry of every test program: GoogleTest and GoogleMock as their own main
// would start them, and `--qv_list_labels`, which the build runs after linking
// to give each test its ctest labels (tests/support/test_labels.h). Workers
// still running after the last test end before the static objects do.
//
// Every test that starts a thread must carry the label "threads", or
// scripts/test-tsan would leave it out: outside the sanitizer builds (whose
// runtimes take pthread_create for themselves) the program counts the
// threads each test starts, and with QV_REPORT_THREAD_STARTS=1 in the
// environment names each test that started one without the label.
//
// A write to a closed pipe or socket fails instead of ending the program: a
// window test program opens its display before the toolkit starts (and so
// before GTK ignores SIGPIPE), a server may drop that connection while it is
// still being set up, and the toolkit's start then opens the display again.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/closed_pipes.h"
#include "platform/running_threads.h"
#include "support/test_labels.h"

namespace QV::Test {
namespace {

struct LabelRule {
    std::string suite;  // empty: every test of the program
    std::string test;  // empty: every test of the suite
    std::string label;
    bool matched = false;
};

std::vector<LabelRule>& Rules()
{
    static std::vector<LabelRule> rules;
    return rules;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Whether the rule names the test: "Prefix/Suite" is an instantiation of a
// parameterised suite, "Suite/0" a typed one, "Test/Param" a parameterised test.
bool Matches(const LabelRule& rule, const ::testing::TestInfo& info)
{
    std::vector<std::string> suiteParts = Split(info.test_suite_name(), '/');
    if (info.type_param() != nullptr && suiteParts.size() > 1)
        suiteParts.pop_back();
    if (rule.suite.empty())
        return true;
    return rule.suite == suiteParts.back() && (rule.test.empty() || rule.test == Split(info.name(), '/').front());
}

// Prints "<ctest name>\t<label>" for every labelled test, as ctest names the
// tests that gtest_discover_tests finds. A rule that names no test is an
// error, so that a renamed test cannot lose its label unnoticed.
int ListLabels()
{
    const auto& unitTest = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unitTest.total_test_suite_count(); ++s) {
        const auto& suite = *unitTest.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const auto& info = *suite.GetTestInfo(t);
            // As gtest_discover_tests names them (parameters by index or name).
            const std::string ctestName = info.type_param() != nullptr
                ? Split(info.test_suite_name(), '/').front() + "." + info.name() + "<" + info.type_param() + ">"
                : std::string(info.test_suite_name()) + "." + info.name();
            for (auto& rule : Rules()) {
                if (!Matches(rule, info))
                    continue;
                rule.matched = true;
                std::printf("%s\t%s\n", ctestName.c_str(), rule.label.c_str());
            }
        }
    }
    int status = 0;
    for (const auto& rule : Rules()) {
        if (!rule.matched) {
            std::fprintf(stderr, "The label \"%s\" names no test: %s%s%s\n", rule.label.c_str(), rule.suite.c_str(),
                         rule.test.empty() ? "" : ".", rule.test.c_str());
            status = 1;
        }
    }
    return status;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QV_COUNT_THREAD_STARTS 1
#endif

std::atomic<int> g_threadStarts{0};

bool HasLabel(const ::testing::TestInfo& info, const std::string& label)
{
    for (const auto& rule : Rules())
        if (rule.label == label && Matches(rule, info))
            return true;
    return false;
}

class ThreadStartReporter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { g_threadStarts.store(0); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const int started = g_threadStarts.load();
        if (started > 0 && !HasLabel(info, "threads"))
            std::printf("QV: %s.%s started %d thread(s) without the label \"threads\"\n", info.test_suite_name(),
                        info.name(), started);
    }
};

} // namespace

bool AddTestLabel(const char* suite, const char* test, const char* label)
{
    Rules().push_back({suite != nullptr ? suite : "", test != nullptr ? test : "", label});
    return true;
}

} // namespace QV::Test

#ifdef QV_COUNT_THREAD_STARTS
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    QV::Test::g_threadStarts.fetch_add(1);
    return create(thread, attributes, start, argument);
}
#endif

int main(int argc, char** argv)
{
    QV::Platform::FailWritesToClosedPipes();
    ::testing::InitGoogleMock(&argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--qv_list_labels") == 0)
        return QV::Test::ListLabels();
#ifdef QV_COUNT_THREAD_STARTS
    const char* report = std::getenv("QV_REPORT_THREAD_STARTS");
    if (report != nullptr && std::strcmp(report, "1") == 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new QV::Test::ThreadStartReporter);
#endif
    const int status = RUN_ALL_TESTS();
    // A test may let go of a worker that has yet to see its stop; it ends
    // before the objects it may still use are destroyed. One that does not
    // end is a fault of its own, and the process leaves without them.
    constexpr uint32_t kWorkersEnd = 60'000;
    if (!QV::Platform::WaitForRunningThreads(kWorkersEnd)) {
        std::fprintf(stderr, "Worker threads were still running %u s after the last test\n", kWorkersEnd / 1000);
        std::fflush(nullptr);
        _exit(1);
    }
    return status;
}
