# cmake -DOUT=<file.cpp> -DSYMBOL=<name> -DFILES=<a;b;...> [-DHEADER=<header>] -P EmbedFiles.cmake
#
# Writes a C++ source that holds the bytes of each file, in the order given, as
# `const SEmbeddedFile <SYMBOL>[]` with `<SYMBOL>Count` entries (see Kelvor/app/TrainingSampleSite.h):
# the file's name without its folder, its bytes and their count. HEADER names the header that
# declares SEmbeddedFile and the table (the grade program's sample-site header without it).
if(NOT HEADER)
  set(HEADER "Kelvor/app/TrainingSampleSite.h")
endif()
set(body "#include \"${HEADER}\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kFile${index}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nextern const SEmbeddedFile ${SYMBOL}[] = {\n${table}};\n")
string(APPEND body "extern const unsigned ${SYMBOL}Count = ${index};\n")
file(WRITE "${OUT}.new" "${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
