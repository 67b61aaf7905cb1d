# Settings every target of the project shares: language level, strict Qt string handling, warnings.
add_library(qinghe_config INTERFACE)
target_compile_features(qinghe_config INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_definitions(qinghe_config INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS
  QT_DISABLE_DEPRECATED_UP_TO=0x060000
)
if(MSVC)
  target_compile_options(qinghe_config INTERFACE /W4 /utf-8 /permissive-)
else()
  target_compile_options(qinghe_config INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endif()
