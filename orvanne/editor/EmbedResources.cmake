# orv_embed_resources(<target> <anchor> <id> <type> <file> [<id> <type> <file> ...])
#
# Native builds keep the artwork inside the library the way Windows keeps it among a DLL's
# resources: a source generated at build time holds each file's bytes and registers them with
# platform::RegisterResource during static initialisation, so the same FindResourceBytes lookup
# serves both. A static library drops objects nothing refers to, so the generated source also
# defines `int <anchor>()`, which the code that loads the resources calls.

set(ORV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourcesScript.cmake)

function(orv_embed_resources target anchor)
  set(items ${ARGN})
  list(LENGTH items n)
  math(EXPR rem "${n} % 3")
  if(n EQUAL 0 OR NOT rem EQUAL 0)
    message(FATAL_ERROR "orv_embed_resources: expected id/type/file triples")
  endif()
  set(files "")
  set(list_text "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR t "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET items ${i} id)
    list(GET items ${t} type)
    list(GET items ${f} file)
    list(APPEND files ${file})
    string(APPEND list_text "${id}|${type}|${file}|")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DANCHOR=${anchor} "-DRESOURCES=${list_text}" -P ${ORV_EMBED_SCRIPT}
    DEPENDS ${files} ${ORV_EMBED_SCRIPT}
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
