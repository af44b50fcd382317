# quenrix_resources(<target> <folder> [PICTURES_NAMED_IN <source folder>...])
#
# Compiles the resource sources of <folder> (*.qrc files and the PNG files they name) with the
# resource compiler and adds a generated source to <target> that makes the bundle the program's
# built-in resources at start-up. Use it on the executable: the generated source registers itself
# from a static initialiser, which a static library would let the linker drop.
#
# With PICTURES_NAMED_IN, building <target> also runs tools/check-pictures over the folder and
# those source folders: a picture that the program's screens name and no resource holds fails
# the build, with the list of such pictures.
function(quenrix_resources target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PICTURES_NAMED_IN")
  get_filename_component(dir "${folder}" ABSOLUTE)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${dir}/*.qrc" "${dir}/*.png")
  set(out_cpp "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(out_bundle "${CMAKE_CURRENT_BINARY_DIR}/${target}.qrb")
  add_custom_command(
    OUTPUT "${out_cpp}" "${out_bundle}"
    COMMAND quenrix_rc "${dir}" --bundle "${out_bundle}" --cpp "${out_cpp}"
    DEPENDS quenrix_rc ${inputs}
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_cpp}")
  if(arg_PICTURES_NAMED_IN)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(code)
    foreach(source IN LISTS arg_PICTURES_NAMED_IN)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${source}/*.cpp" "${source}/*.h")
      list(APPEND code ${found})
    endforeach()
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures.stamp")
    add_custom_command(
      OUTPUT "${stamp}"
      COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/check-pictures" --stamp "${stamp}" "${dir}"
              ${arg_PICTURES_NAMED_IN}
      DEPENDS "${PROJECT_SOURCE_DIR}/tools/check-pictures" ${inputs} ${code}
      COMMENT "Checking the pictures that the screens of ${target} name"
      VERBATIM)
    add_custom_target(${target}_pictures DEPENDS "${stamp}")
    add_dependencies(${target} ${target}_pictures)
  endif()
endfunction()
