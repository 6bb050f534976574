// corvexmenu-open with Nautilus's extension folder taken from
// CORVEXMENU_TEST_EXTENSION_FOLDER, so that registration tests write into a
// temporary folder and never into the system's.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shellmenu/helper.h"

int main(int argc, char** argv)
{
    const char* folder = std::getenv("CORVEXMENU_TEST_EXTENSION_FOLDER");
    if (folder == nullptr) {
        std::fputs("CORVEXMENU_TEST_EXTENSION_FOLDER is not set\n", stderr);
        return EXIT_FAILURE;
    }
    return Corvexmenu::RunHelper(std::vector<std::string>(argv + 1, argv + argc), folder);
}
