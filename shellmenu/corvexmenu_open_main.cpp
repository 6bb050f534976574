// corvexmenu-open, the helper that the menus of Dolphin and Nemo run, and that
// registers the context menus. Nautilus's extension folder is the one its
// development files name, found when the helper is built.
#include <string>
#include <vector>

#include "shellmenu/helper.h"

int main(int argc, char** argv)
{
    return Corvexmenu::RunHelper(std::vector<std::string>(argv + 1, argv + argc), CORVEXMENU_EXTENSION_FOLDER);
}
