# The layers, proved by the build rather than kept by habit:
#   core (Qt Core + Sql) <- report engine (Qt Gui) <- ui (Qt Widgets) <- executable.
#
# 1. Includes: each lower layer compiles with a guard folder first on its include path. It holds,
#    for every header of a higher layer (Qt's Gui, Widgets, Print Support and Charts modules, and
#    the project's own headers that belong to the report or ui library), a file of the same path
#    that stops the compile with #error. So `#include <QtWidgets/QWidget>` or
#    `#include "text/LanguageHelper.h"` in a core source fails the build, although Qt's common
#    include folder and src/ would otherwise find them.
# 2. Calls: a static library links only the objects a program uses, so a call upward from an
#    unused object goes unnoticed. qinghe-layer-core links every core object with nothing but Qt
#    Core, Qt Sql, libsodium and SQLite (the backups' online copy), and qinghe-layer-report every
#    report object with the core and Qt Gui: an undefined reference to a higher layer fails the
#    link.

set(qinghe_qt_headers "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}")

# The project headers of target's sources (X.h beside each X.cpp), relative to src/.
function(qinghe_project_headers target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(headers)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${source_dir}/${source}")
    endif()
    string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
    if(EXISTS "${header}")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src" "${header}")
      list(APPEND headers "${relative}")
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Writes the guard folder of a layer and puts it first on target's include path.
function(qinghe_layer_guard target layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "QT_MODULES;PROJECT_TARGETS")
  set(dir "${CMAKE_BINARY_DIR}/layer-guards/${layer}")
  set(guards)
  foreach(module IN LISTS arg_QT_MODULES)
    file(GLOB headers RELATIVE "${qinghe_qt_headers}" "${qinghe_qt_headers}/${module}/*")
    list(APPEND guards ${headers})
  endforeach()
  foreach(higher IN LISTS arg_PROJECT_TARGETS)
    qinghe_project_headers(${higher} headers)
    list(APPEND guards ${headers})
  endforeach()
  file(REMOVE_RECURSE "${dir}")
  foreach(guard IN LISTS guards)
    file(WRITE "${dir}/${guard}" "#error \"the ${layer} layer may not include ${guard}\"\n")
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE "${dir}")
endfunction()

qinghe_layer_guard(qinghe_core core
  QT_MODULES QtGui QtWidgets QtPrintSupport QtCharts
  PROJECT_TARGETS qinghe_report qinghe_ui)
qinghe_layer_guard(qinghe_report report
  QT_MODULES QtWidgets QtPrintSupport QtCharts
  PROJECT_TARGETS qinghe_ui)

# Each check program links what its layer's library links, which must not name a higher layer.
foreach(layer core report)
  get_target_property(libraries qinghe_${layer} LINK_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(library MATCHES "Qt6::(Widgets|PrintSupport|Charts)$|^qinghe_ui$"
       OR (layer STREQUAL "core" AND library MATCHES "Qt6::Gui$|^qinghe_report$"))
      message(FATAL_ERROR "the ${layer} layer links ${library}, which belongs to a higher layer")
    endif()
  endforeach()
  add_executable(qinghe-layer-${layer} cmake/LayerCheck.cpp $<TARGET_OBJECTS:qinghe_${layer}>)
  target_link_libraries(qinghe-layer-${layer} PRIVATE ${libraries})
endforeach()
foreach(check qinghe-layer-core qinghe-layer-report)
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE)
    target_link_options(${check} PRIVATE -Wl,--no-undefined)
  endif()
endforeach()
