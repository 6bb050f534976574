/*
 * Loads a real module through the loader and checks both outcomes: a usable entry, or a
 * std::runtime_error whose text is compared. The tests pass a file name that is not meant to be
 * found, so whether a load succeeds depends on the build folder path given beside it.
 */
#include "platform/program_module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/internet_module.h"

namespace {

// The failure names the feature, the file and why, for the user to act on.
std::string LoadFailure(const char* fileName, const char* buildFolderPath, const char* entry)
{
    try {
        QV::Platform::LoadProgramModuleEntry(fileName, buildFolderPath, entry, "The feature");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Reached only when nothing was thrown, so a load that wrongly succeeds shows up as a text
    // that fails the comparisons.
    return "loaded";
}

TEST(LoadProgramModuleEntry, AMissingModuleOrEntryIsAFailureThatSaysWhichAndWhy)
{
    // Without a build folder path only the file name is left to try. The message must give it as
    // an absolute path, hence the slash right after "module".
    const std::string missing = LoadFailure("quorvandale-none.so", nullptr, "Entry");
    EXPECT_EQ(missing.rfind("The feature cannot be used: its module /", 0), 0u) << missing;
    EXPECT_NE(missing.find("/quorvandale-none.so could not be loaded ("), std::string::npos) << missing;

    // This module does load, so the failure is about the entry, and the message carries the path
    // given here and not the file name.
    const std::string noEntry = LoadFailure("quorvandale-none.so", QV_INTERNET_MODULE, "NoSuchEntry");
    const std::string module = QV_INTERNET_MODULE;
    EXPECT_EQ(noEntry, "The feature cannot be used: its module " + module + " has no entry.");
}

TEST(LoadProgramModuleEntry, TheBuildFoldersModuleAnswersItsVersionOnly)
{
    const auto entry = reinterpret_cast<QV::Platform::InternetModuleEntry>(QV::Platform::LoadProgramModuleEntry(
        "quorvandale-none.so", QV_INTERNET_MODULE, QV::Platform::kInternetModuleEntry, "The feature"));
    EXPECT_NE(entry(QV::Platform::kInternetModuleVersion), nullptr);
    // The entry refuses a version by returning null. LoadProgramModule, used below, has to turn
    // that null into an exception because it returns a reference.
    EXPECT_EQ(entry(QV::Platform::kInternetModuleVersion + 1), nullptr);

    // A module of another version is a failure the user can read, not a null interface.
    const auto load = [](int version) -> QV::Platform::IInternetModule& {
        return QV::Platform::LoadProgramModule<QV::Platform::IInternetModule>(
            "quorvandale-none.so", QV_INTERNET_MODULE, QV::Platform::kInternetModuleEntry, version, "The feature");
    };
    EXPECT_NO_THROW(load(QV::Platform::kInternetModuleVersion));
    try {
        load(QV::Platform::kInternetModuleVersion + 1);
        ADD_FAILURE() << "a module of another version was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The feature cannot be used: its module belongs to another version of the program.");
    }
}

} // namespace
