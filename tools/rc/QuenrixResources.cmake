# quenrix_resources(<target> <folder>)
#
# Compiles the resource sources of <folder> (*.qrc files and the PNG files they name) with the
# resource compiler and adds a generated source to <target> that makes the bundle the program's
# built-in resources at start-up. Use it on the executable: the generated source registers itself
# from a static initialiser, which a static library would let the linker drop.
function(quenrix_resources target folder)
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
endfunction()
