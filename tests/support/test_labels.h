// Labels that ctest gives a test, declared beside the test itself: scripts
// choose tests by label (`ctest -L threads`), never by a pattern over names,
// so that a test that moves or is renamed keeps its label.
//
//   TEST_F(FolderWindowImplTest, ChangedItemsAreRepaintedOnceWhileAWorkerMarksThem) { ... }
//   QV_TEST_STARTS_THREADS(FolderWindowImplTest, ChangedItemsAreRepaintedOnceWhileAWorkerMarksThem);
//
//   QV_SUITE_STARTS_THREADS(DecodeAndScaleThreadTest);  // every test of the suite
//
// "threads": the test starts a second thread (a worker, a std::thread, a
// library's thread pool); scripts/test-tsan runs these tests.
#pragma once

namespace QV::Test {

// Gives the tests named `test` of `suite` (every test of it when `test` is
// null, every test of the program when `suite` is null; instantiations and
// parameters included) the label. Returns true, so
// that a namespace-scope constant can call it.
bool AddTestLabel(const char* suite, const char* test, const char* label);

} // namespace QV::Test

#define QV_TEST_LABEL_CONCAT_(a, b) a##b
#define QV_TEST_LABEL_NAME_(line) QV_TEST_LABEL_CONCAT_(qvTestLabel_, line)

#define QV_TEST_STARTS_THREADS(suite, test)                                                              \
    [[maybe_unused]] static const bool QV_TEST_LABEL_NAME_(__LINE__) =                                   \
        ::QV::Test::AddTestLabel(#suite, #test, "threads")
#define QV_SUITE_STARTS_THREADS(suite)                                                                   \
    [[maybe_unused]] static const bool QV_TEST_LABEL_NAME_(__LINE__) =                                   \
        ::QV::Test::AddTestLabel(#suite, nullptr, "threads")
