# Writes the program's binary resources as one C++ file of byte arrays.
# Run at build time: cmake -DROOT=<resources/binary> -DOUTPUT=<file.cpp> -P embed_resources.cmake
# Each file ROOT/<TYPE>/<id>.<ext> becomes the resource <TYPE> <id>.
file(GLOB files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*/*")
list(SORT files)

# 24 bytes to a line of the generated file.
string(REPEAT "[0-9a-f]" 48 line_of_hex)
set(arrays "")
set(entries "")
set(index 0)
foreach(relative IN LISTS files)
  get_filename_component(type "${relative}" DIRECTORY)
  get_filename_component(id "${relative}" NAME_WE)
  if(NOT id MATCHES "^[0-9]+$")
    message(FATAL_ERROR "Resource file ${relative}: the name must be the numeric id")
  endif()
  file(READ "${ROOT}/${relative}" hex HEX)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "// ${relative}\nconst uint8_t kResource${index}[] = {\n${bytes}\n};\n")
  string(APPEND entries "    {L\"${type}\", ${id}, kResource${index}, sizeof(kResource${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Generated from resources/binary at build time: do not edit.
#include \"platform/resource.h\"

namespace QV::Platform {
namespace {

${arrays}
} // namespace

// The last entry only keeps the array non-empty.
const ResourceEntry g_ProgramResourceEntries[] = {
${entries}    {L\"\", 0, nullptr, 0},
};
const std::size_t g_ProgramResourceCount = sizeof(g_ProgramResourceEntries) / sizeof(g_ProgramResourceEntries[0]) - 1;

} // namespace QV::Platform
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
