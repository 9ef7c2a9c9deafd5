# The client is built as layer libraries, lowest first:
#   tlr_base       json, log, state, async, money, methods
#   tlr_kit        the control set (widgets); base only
#   tlr_transport  the REST transport and its records (network); base only, no widgets
#   tlr_storage    the settings box, its adapters, the device cache; base only
#   tlr_app        the process-wide values, the settings, the native channels and the texts; all of the above
#   tlr_client_core the state holders (provider); all of the above
#   tlr_screens    the screens and the routes; everything below
# Each layer compiles against a view of the source tree that holds only its own folders and those of the
# layers below it, so an include that runs the wrong way fails to compile.

set(TLR_LAYER_VIEWS ${CMAKE_CURRENT_BINARY_DIR}/layer_views)

# The view of `layer`: links to the given client paths (folders or files) under one include root.
function(tlr_layer_view layer)
  set(view ${TLR_LAYER_VIEWS}/${layer})
  foreach(path IN LISTS ARGN)
    set(link ${view}/${path})
    if(NOT EXISTS ${link} AND NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${path} ${link} SYMBOLIC RESULT failed)
      if(failed)
        message(FATAL_ERROR "Cannot link ${path} into the ${layer} view: ${failed}")
      endif()
    endif()
  endforeach()
endfunction()

# Adds the sources of the calling folder (and of its subfolders, unless FLAT; ONLY the named files; not the
# files named after EXCLUDE) to `target`; of the platform pairs, `x_win.cpp` is taken on Windows and `x_stub.cpp` elsewhere.
function(tlr_folder_sources target)
  cmake_parse_arguments(ARG "FLAT" "" "ONLY;EXCLUDE" ${ARGN})
  if(ARG_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(ARG_ONLY)
    list(TRANSFORM ARG_ONLY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(sources ${ARG_ONLY})
  endif()
  foreach(name IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endforeach()
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_stub\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  target_sources(${target} PRIVATE ${sources})
endfunction()

function(tlr_layer_library target)
  cmake_parse_arguments(ARG "" "VIEW" "LINK" ${ARGN})
  add_library(${target} STATIC)
  if(ARG_VIEW)
    target_include_directories(${target} PUBLIC ${TLR_LAYER_VIEWS}/${ARG_VIEW})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_compile_definitions(${target} PUBLIC TLR_CLIENT_VERSION="${PROJECT_VERSION}" QT_NO_CAST_FROM_BYTEARRAY)
  target_compile_options(${target} PUBLIC -Wall -Wextra -fcoroutines)
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
endfunction()
