# Every target of the project compiles warning-free. The project's own scripts and CI make
# warnings errors; a plain or distribution build keeps them warnings, since other compilers and
# optimisation levels find new ones (some false).
option(GRELM_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_library(grelm_warnings INTERFACE)
target_compile_options(grelm_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wnull-dereference -Wformat=2 $<$<BOOL:${GRELM_WARNINGS_AS_ERRORS}>:-Werror>)
